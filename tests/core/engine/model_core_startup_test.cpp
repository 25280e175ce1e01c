#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/test_support.h"

#include "actions/core/action_host.h"
#include "core/engine/core/core.h"
#include "core/engine/core/core_action_host.h"
#include "core/engine/core/feedback_layouts.h"
#include "core/model/dom/backup_archive.h"
#include "core/model/packaging/folder_swap_journal.h"
#include "core/model/packaging/importer.h"
#include "core/model/packaging/restore.h"
#include "core/model/plugins/storage.h"
#include "core/model/profiles/storage.h"
#include "core/model/resources/resources.h"
#include "model_core_support.h"
#include "core/model/profile_store_support.h"

namespace {

namespace fs = std::filesystem;
using coretest::make_action;
using coretest::ProfileBuilder;
using nlohmann::json;

// The user's library as the entry point lays it out, made by the test in a temporary folder.
class ModelCoreStartup : public testing::Test {
protected:
    testsupport::TempDir dir;
    fs::path bundle_plugins = dir / "bundle" / "Plugins";
    fs::path user_plugins = dir / "library" / "Plugins";
    fs::path profiles = dir / "library" / "Profiles";
    fs::path resources = dir / "library" / "Resources";
    fs::path source_file = dir / "source" / "sound.wav";
    storetest::Logs logs;

    void SetUp() override { testsupport::write_file(source_file, "RIFF"); }

    // Writes a profile for the device into the profiles folder; edit shapes its pages first.
    tcv::dom::Umbrella write_profile(const std::string &device_id, const std::string &model,
                                     const std::function<void(tcv::dom::Umbrella &, ProfileBuilder &)> &edit = {},
                                     int pages = 1)
    {
        tcv::profiles::Storage scratch([](const std::string &) { return std::optional<tcv::dom::Action>(); },
                                       nullptr);
        ProfileBuilder builder(scratch, profiles);
        auto &profile = builder.add_umbrella(device_id, model, pages, false);
        if (edit)
            edit(profile, builder);
        ProfileBuilder::write(profile);
        return profile;
    }

    // Adds one file per id to the resource folder.
    void add_resources(const std::vector<uuids::uuid> &ids)
    {
        tcv::resources::Resources store;
        store.set_path(resources);
        ASSERT_TRUE(store.load());
        for (const auto &id : ids)
            ASSERT_TRUE(store.add_file(id, source_file));
    }

    bool logged(int level, const std::string &text) { return logs.has(level, "Core", text); }
};

TEST_F(ModelCoreStartup, LoadsPluginsProfilesAndResourcesThenPrunesUnusedResources)
{
    coretest::write_plugin(bundle_plugins,
                           coretest::plugin_manifest("com.example.bundled", {"com.example.bundled.a"}));
    coretest::write_plugin(user_plugins, coretest::plugin_manifest("com.example.user", {"com.example.user.a"}));

    const auto on_page = uuids::random_uuid();
    const auto in_folder_child = uuids::random_uuid();
    const auto unused = uuids::random_uuid();
    write_profile("D1", "31VKM4401", [&](tcv::dom::Umbrella &u, ProfileBuilder &builder) {
        auto &page = ProfileBuilder::page(u, 0);
        auto named = make_action("com.example.user.a");
        named.Resources["icon"] = on_page;
        page.Controllers.at(tcv::Controller::Keypad).Actions[{0, 0}] = named;
        // A child of a container, on a folder: found only when both are descended into.
        auto container = make_action("com.orvane.tactiva.multiactions.routine");
        auto child = make_action("com.example.user.a");
        child.Resources["file"] = in_folder_child;
        container.Actions = {make_action("com.example.other"), child};
        builder.add_folder(u, page).Controllers.at(tcv::Controller::Keypad).Actions[{1, 1}] = container;
    });
    add_resources({on_page, in_folder_child, unused});

    tcv::Core core;
    int devices_changed = 0;
    QObject::connect(&core, &tcv::Core::devices_changed, [&] { ++devices_changed; });
    core.preload_feedback_layouts();
    core.load_plugins(bundle_plugins, false);
    core.load_plugins(user_plugins, true);
    core.load_profiles(profiles);
    core.load_resources(resources);
    core.init();

    // Plug-ins, each with the flag of its folder.
    const auto &plugins = core.mPlugins->plugins();
    ASSERT_TRUE(plugins.contains("com.example.bundled"));
    ASSERT_TRUE(plugins.contains("com.example.user"));
    EXPECT_FALSE(plugins.at("com.example.bundled").first.user_installed);
    EXPECT_TRUE(plugins.at("com.example.user").first.user_installed);

    // Profiles, with the store's look-ups answering from the plug-ins.
    ASSERT_EQ(core.mProfiles->devices("D1").size(), 1u);
    EXPECT_EQ(core.mProfiles->make_default_action("com.example.user.a").Name, "Name of com.example.user.a");
    const auto origin = core.mProfiles->origin_resolver("com.example.user.a");
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->UUID, "com.example.user");

    // Resources that no stored action names are pruned; the others stay.
    EXPECT_FALSE(core.mResources->find(on_page).empty());
    EXPECT_FALSE(core.mResources->find(in_folder_child).empty());
    EXPECT_TRUE(core.mResources->find(unused).empty());

    // The store held a device, so no placeholder was added.
    EXPECT_EQ(core.mProfiles->devices({}).size(), 1u);
    EXPECT_EQ(devices_changed, 1);
    testsupport::drain_events();
}

TEST_F(ModelCoreStartup, LoadFailuresAreLoggedAndStartUpGoesOn)
{
    const fs::path blocked = dir / "blocker";
    testsupport::write_file(blocked, "a file where a folder should be");

    tcv::Core core;
    core.load_plugins(dir / "missing", true);
    EXPECT_TRUE(logged(0, "FATAL ERROR: Failed to load plugins. The plugin system will not work. "
                          "ERROR: path to plugins folder required"));

    core.load_profiles(blocked / "Profiles");
    EXPECT_TRUE(logged(0, "FATAL ERROR: Failed to setup profile storage"));
    EXPECT_TRUE(logged(0, "FATAL ERROR: Failed to load profiles"));

    testsupport::write_file(resources / "manifest.json", "{ not json");
    core.load_resources(resources);
    EXPECT_TRUE(logged(1, "Failed to load resources registry."));

    int devices_changed = 0;
    QObject::connect(&core, &tcv::Core::devices_changed, [&] { ++devices_changed; });
    core.init();
    EXPECT_EQ(devices_changed, 1);
}

// Against a store that did not load, every resource would look unused: none is deleted.
TEST_F(ModelCoreStartup, ResourcesAreKeptWhenTheProfilesDidNotLoad)
{
    const fs::path blocked = dir / "blocker";
    testsupport::write_file(blocked, "a file where a folder should be");
    const auto id = uuids::random_uuid();
    add_resources({id});

    tcv::Core core;
    core.load_profiles(blocked / "Profiles");
    core.load_resources(resources);
    core.init();
    EXPECT_FALSE(core.mResources->find(id).empty());
    EXPECT_TRUE(logged(1, "Resources are not pruned: not every profile loaded"));
    testsupport::drain_events();
}

// A profile or page that did not load may be the only user of a resource: none is deleted then.
TEST_F(ModelCoreStartup, ResourcesAreKeptWhenAProfileOrAPageDidNotLoadWhole)
{
    const auto using_resources = [](std::initializer_list<uuids::uuid> ids) {
        auto action = make_action("com.example.user.a");
        for (const auto &id : ids)
            action.Resources[uuids::to_string(id)] = id;
        return action;
    };
    enum class damage { profile_manifest, page_manifest, orphaned_page };
    for (const auto kind : {damage::profile_manifest, damage::page_manifest, damage::orphaned_page}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const fs::path library = dir / ("library" + std::to_string(static_cast<int>(kind)));
        profiles = library / "Profiles";
        resources = library / "Resources";
        const auto shared = uuids::random_uuid(), own = uuids::random_uuid(), unused = uuids::random_uuid();

        write_profile("D1", "31VKM4401", [&](tcv::dom::Umbrella &u, ProfileBuilder &) {
            ProfileBuilder::page(u, 0).Controllers.at(tcv::Controller::Keypad).Actions[{0, 0}] =
                using_resources({shared});
        });
        // D2's second page alone uses `own`; both pages use `shared`.
        const auto damaged = write_profile(
            "D2", "31VKM4401",
            [&](tcv::dom::Umbrella &u, ProfileBuilder &) {
                ProfileBuilder::page(u, 0).Controllers.at(tcv::Controller::Keypad).Actions[{0, 0}] =
                    using_resources({shared});
                ProfileBuilder::page(u, 1).Controllers.at(tcv::Controller::Keypad).Actions[{0, 0}] =
                    using_resources({shared, own});
                if (kind == damage::orphaned_page)
                    u.Pages.Pages.pop_back(); // still written, but no longer listed: the reader sets it aside
            },
            2);
        const auto second_page = [&] {
            for (const auto &[id, page] : damaged.Pages.profiles)
                if (id != damaged.Pages.Pages.front())
                    return page.folder;
            return fs::path();
        }();
        if (kind == damage::profile_manifest)
            testsupport::write_file(damaged.folder / "manifest.json", "{ not json");
        if (kind == damage::page_manifest)
            testsupport::write_file(second_page / "manifest.json", "{ not json");
        add_resources({shared, own, unused});

        tcv::Core core;
        core.load_profiles(profiles);
        core.load_resources(resources);
        core.init();
        for (const auto &id : {shared, own, unused})
            EXPECT_FALSE(core.mResources->find(id).empty()) << uuids::to_string(id);
        EXPECT_TRUE(logged(1, "Resources are not pruned: not every profile loaded"));
        EXPECT_FALSE(core.mProfiles->devices("D1").empty());
    }
    testsupport::drain_events();
}

// A restore killed half-way through its swaps (here in a child process) leaves a journal; the
// next start puts the previous profiles back before it loads them.
TEST_F(ModelCoreStartup, ARestoreKilledInItsSwapsIsUndoneAtTheNextStart)
{
    write_profile("D1", "31VKM4401");
    add_resources({});
    const fs::path archive = dir / "backup.zip";
    ASSERT_TRUE(tcv::packaging::create_backup(profiles, resources, archive));
    write_profile("D2", "31VKM4401"); // only in the live store, not in the backup

    const pid_t child = ::fork();
    if (child == 0) {
        int step = 0;
        // The profiles folder has been parked and the backup's copy is being put in its place.
        tcv::packaging::set_folder_swap_step_hook([&] {
            if (++step == 3)
                ::raise(SIGKILL);
        });
        tcv::profiles::Storage store([](const std::string &) { return std::optional<tcv::dom::Action>(); },
                                     nullptr);
        tcv::resources::Resources store_resources;
        const bool loaded = store.set_profiles_folder(profiles) && store.load_all();
        store_resources.set_path(resources);
        if (loaded && store_resources.load())
            (void)tcv::packaging::restore_backup(store, store_resources, archive);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child must die in the swap";
    ASSERT_TRUE(fs::exists(tcv::packaging::restore_journal_path(profiles)));

    tcv::Core core;
    core.load_profiles(profiles);
    core.load_resources(resources);
    core.init();
    EXPECT_FALSE(core.mProfiles->devices("D1").empty());
    EXPECT_FALSE(core.mProfiles->devices("D2").empty()) << "the live store from before the restore";
    EXPECT_FALSE(fs::exists(tcv::packaging::restore_journal_path(profiles)));
    testsupport::drain_events();
}

TEST_F(ModelCoreStartup, EmptyStoreGetsThePlaceholderDevice)
{
    EXPECT_EQ(tcv::Core::null_device_name(), "@(0)[]");
    // The first-generation key pad's USB record: the maker's vendor and product ids, no serial.
    EXPECT_EQ(tcv::Core::default_device_id(), "@(1)[23100/96/]");
    tcv::Core core;
    core.load_profiles(profiles);
    core.init();
    const auto devices = core.mProfiles->devices({});
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices.front()->id, "@(0)[]");
    EXPECT_EQ(devices.front()->model, "31VKM4401");
    EXPECT_EQ(devices.front()->umbrellas.size(), 1u);
}

TEST_F(ModelCoreStartup, FinishedImportsAreAnnouncedOnTheCoresThreadAfterInit)
{
    tcv::Core core;
    std::vector<std::string> announced;
    QObject::connect(&core, &tcv::Core::umbrella_changed, [&](const std::string &id) { announced.push_back(id); });
    emit core.mImporter->import_finished("D1");
    EXPECT_TRUE(announced.empty()); // not relayed before init

    core.load_profiles(profiles);
    core.init();
    emit core.mImporter->import_finished("D2");
    EXPECT_TRUE(announced.empty()); // queued
    ASSERT_TRUE(testsupport::wait_until([&] { return !announced.empty(); }));
    EXPECT_EQ(announced, std::vector<std::string>{"D2"});
}

TEST_F(ModelCoreStartup, StoreWithOnlyTheAiDeviceGetsNoPlaceholderAndOneAnnouncement)
{
    write_profile("ai-clients", "AI Tactiva");
    tcv::Core core;
    core.load_profiles(profiles);
    int devices_changed = 0;
    QObject::connect(&core, &tcv::Core::devices_changed, [&] { ++devices_changed; });
    core.init();
    ASSERT_EQ(core.mProfiles->devices({}).size(), 1u);
    EXPECT_EQ(core.mProfiles->devices({}).front()->id, "ai-clients");
    EXPECT_EQ(devices_changed, 1);
}

TEST_F(ModelCoreStartup, ShutdownDropsDevicesAndPluginsThenAnnouncesOnceOnTheGuiThread)
{
    coretest::write_plugin(user_plugins, coretest::plugin_manifest("com.example.user", {"com.example.user.a"}));
    write_profile("D1", "31VKM4401");
    const fs::path manifest_folder = profiles;

    tcv::Core core;
    core.load_plugins(user_plugins, true);
    core.load_profiles(profiles);
    core.init();
    ASSERT_FALSE(core.mPlugins->plugins().empty());

    int completions = 0;
    bool on_gui_thread = false;
    QObject::connect(&core, &tcv::Core::shutdown_complete, [&] {
        ++completions;
        on_gui_thread = QThread::currentThread() == core.thread();
    });
    auto done = core.shutdown();
    ASSERT_TRUE(testsupport::wait_until([&] { return done.isFinished(); }));
    testsupport::drain_events();

    EXPECT_FALSE(done.isCanceled());
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(on_gui_thread);
    EXPECT_TRUE(core.mProfiles->devices({}).empty());
    EXPECT_TRUE(core.mPlugins->plugins().empty());
    EXPECT_TRUE(core.mPlugins->all_plugins(false).empty());
    // Only the records in memory go; the profiles stay on disk.
    EXPECT_FALSE(fs::is_empty(manifest_folder));
}

TEST_F(ModelCoreStartup, BuiltInLayoutsLoadFileByFileAndFailuresAreLogged)
{
    const fs::path folder = dir / "layouts";
    testsupport::write_file(folder / "layout-a.json", R"({"id": "a", "items": []})");
    testsupport::write_file(folder / "layout-broken.json", "{ not json");
    testsupport::write_file(folder / "layout-rejected.json", R"({"id": "rejected"})");
    testsupport::write_file(folder / "other.json", R"({"id": "other"})");
    fs::create_directories(folder / "layout-folder.json");

    std::vector<std::string> loaded;
    QRect canvas;
    tcv::preload_feedback_layouts(QString::fromStdString(folder.string()),
                                  [&](const json &layout, const QRect &rect) -> std::pair<std::string, int> {
                                      canvas = rect;
                                      const std::string id = layout.value("id", "");
                                      loaded.push_back(id);
                                      return {id + "-key", id == "rejected" ? 4 : 0};
                                  });

    std::sort(loaded.begin(), loaded.end());
    EXPECT_EQ(loaded, (std::vector<std::string>{"a", "rejected"}));
    EXPECT_EQ(canvas, QRect(0, 0, 800, 100));

    const std::string broken_prefix = "Failed to load built-in feedback layout from '"
                                      + fs::canonical(folder / "layout-broken.json").string() + "', err = '";
    std::vector<std::pair<int, std::string>> messages;
    for (const auto &e : logs.take())
        if (e.module == "Core")
            messages.emplace_back(e.level, e.message);
    ASSERT_EQ(messages.size(), 2u);
    std::sort(messages.begin(), messages.end());
    EXPECT_TRUE(messages[0].second.starts_with(broken_prefix)) << messages[0].second;
    EXPECT_NE(messages[0].second.find("parse error"), std::string::npos);
    EXPECT_EQ(messages[1],
              std::make_pair(1, std::string("Failed to load built-in feedback layout: rejected-key, err = 4")));
}

TEST_F(ModelCoreStartup, ProcessWideCoreServesTheActions)
{
    ASSERT_EQ(tcv::Core::instance(), nullptr);
    auto made = std::make_unique<tcv::Core>();
    tcv::Core::set_instance_factory([&made] { return made.get(); });
    EXPECT_EQ(tcv::Core::instance(), made.get());
    tcv::Core::set_instance_factory(nullptr);
    EXPECT_EQ(tcv::Core::instance(), made.get()); // stored once made
    made.reset();
    EXPECT_EQ(tcv::Core::instance(), nullptr);
    EXPECT_EQ(tcv::actions::action_host(), nullptr);

    write_profile("D1", "31VKM4401", [&](tcv::dom::Umbrella &u, ProfileBuilder &) {
        auto page = u.Pages.profiles.at(u.Pages.Pages.front()); // a second ordered page
        page.UUID = uuids::random_uuid();
        page.folder = page.folder.parent_path() / uuids::to_upper_string(page.UUID);
        u.Pages.Pages.push_back(page.UUID);
        u.Pages.Current = page.UUID;
        u.Pages.profiles.emplace(page.UUID, page);
    });
    tcv::Core core;
    core.load_profiles(profiles);
    tcv::Core::set_instance(&core);
    auto *host = tcv::actions::action_host();
    ASSERT_NE(host, nullptr);

    const auto &profile = core.mProfiles->devices("D1").front()->umbrellas.begin()->second;
    const auto &first_page = profile.Pages.profiles.at(profile.Pages.Pages.front());
    EXPECT_EQ(host->plugin_store(), core.mPlugins.get());
    EXPECT_EQ(host->page_count(profile.UUID), 2);
    EXPECT_EQ(host->current_page_index(profile.UUID), 1);
    EXPECT_EQ(host->ordered_pages(profile.UUID), profile.Pages.Pages);
    EXPECT_EQ(host->page_count(uuids::random_uuid()), 0);
    EXPECT_EQ(host->current_page_index(uuids::random_uuid()), -1);
    EXPECT_TRUE(host->ordered_pages(uuids::random_uuid()).empty());

    // Only files of the page's own image folder are the page's to delete.
    const auto place = coretest::address("D1", first_page.UUID, tcv::Controller::Keypad, 0, 0);
    EXPECT_TRUE(host->owns_image_file(place, first_page.folder / "Images" / "ABC.png"));
    EXPECT_FALSE(host->owns_image_file(place, first_page.folder / "Images" / ".." / "manifest.json"));
    EXPECT_FALSE(host->owns_image_file(place, dir / "source" / "sound.wav"));

    // Without view models the core has no device to answer for.
    EXPECT_FALSE(host->device_high_dpi("D1"));
    EXPECT_FALSE(host->switch_to_profile("D1", first_page.UUID, 0));

    tcv::Core::set_instance(nullptr);
    EXPECT_EQ(tcv::actions::action_host(), nullptr);
}

} // namespace
