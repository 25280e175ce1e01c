#include "core/model/packaging/importer.h"

#include "core/model/dom/folder_link.h"
#include "core/model/packaging/package_info.h"
#include "core/model/profiles/collectors.h"
#include "core/model/profiles/storage.h"
#include "core/model/resources/resources.h"
#include "core/base/util/path_checks.h"
#include "core/base/util/temp_paths.h"
#include "core/base/util/zip_writer.h"
#include "profile_store_support.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;
using tcv::packaging::Importer;
using tcv::packaging::ProfileResult;
using testsupport::read_file;
using testsupport::write_file;

namespace {

using namespace std::chrono_literals;

constexpr tcv::Controller::Value keypad = tcv::Controller::Keypad;

using testsupport::failure_of;
using testsupport::wait_until;

// Every file and folder below root with the content of each file: a picture of what is on disk.
std::map<std::string, std::string> snapshot(const fs::path &root)
{
    std::map<std::string, std::string> out;
    if (!fs::exists(root))
        return out;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).generic_string();
        out[name] = entry.is_regular_file() ? read_file(entry.path()) : "<dir>";
    }
    return out;
}

// Actions of these tests come from no plug-in.
tcv::profiles::Storage::origin_resolver_t no_origins()
{
    return [](const std::string &) { return std::optional<tcv::dom::ActionOrigin>(); };
}

// Creates profiles in a store of its own, as the exporter lays them out in its staging folder, and
// zips that folder into a bundle.
class BundleSource {
public:
    BundleSource(const fs::path &package, std::string model) : m_package(package), m_model(std::move(model))
    {
        EXPECT_TRUE(store.set_profiles_folder(package / "Profiles"));
        resources.set_path(package / "Resources");
        EXPECT_TRUE(resources.load());
    }

    uuids::uuid add_profile(const std::string &name)
    {
        if (!store.device_map.contains("SRC")) {
            EXPECT_TRUE(store.create_new_empty_device("SRC", m_model));
        }
        const auto umbrella = store.create_new_umbrella("SRC", false);
        EXPECT_FALSE(umbrella.is_nil());
        EXPECT_TRUE(store.set_umbrella_name(umbrella, name));
        return umbrella;
    }

    uuids::uuid first_page(const uuids::uuid &umbrella) { return store.find_umbrella_record(umbrella)->Pages.Pages.front(); }

    void place(const uuids::uuid &page, tcv::Coordinates position, const tcv::dom::Action &action)
    {
        EXPECT_TRUE(store.update_profile_value(page, [&](tcv::dom::Profile &record) {
            record.Controllers.at(keypad).Actions[position] = action;
            return true;
        }));
    }

    // A folder action at the position; the page it opens.
    uuids::uuid add_folder(const uuids::uuid &page, tcv::Coordinates position)
    {
        return store.create_new_folder(storetest::address("SRC", page, keypad, position.column, position.row));
    }

    uuids::uuid add_resource(const std::string &name, const std::string &content)
    {
        const fs::path scratch = m_package.parent_path() / "scratch" / name;
        write_file(scratch, content);
        const auto id = uuids::random_uuid();
        EXPECT_TRUE(resources.add_file(id, scratch));
        return id;
    }

    std::string add_image(const uuids::uuid &page, const std::string &content)
    {
        const fs::path scratch = m_package.parent_path() / "scratch" / "image.png";
        write_file(scratch, content);
        const auto stored = store.store_page_image(page, scratch);
        EXPECT_FALSE(stored.empty());
        return stored.string();
    }

    fs::path page_manifest(const uuids::uuid &page) { return store.locate_page(page).page->folder / "manifest.json"; }

    // Zips the package folder; package.json is written first unless left out (a legacy bundle then
    // holds only the profile folders).
    fs::path write(const fs::path &bundle, bool with_package = true)
    {
        fs::path base = m_package;
        if (with_package) {
            tcv::packaging::PackageInfo info;
            info.format_version = 1;
            info.device_model = m_model;
            write_file(m_package / "package.json", tcv::packaging::package_info_text(info));
        } else {
            base = m_package / "Profiles";
        }
        orv::zip::Writer writer(bundle, 1, false);
        EXPECT_TRUE(writer.is_open());
        EXPECT_TRUE(writer.add(base, base).has_value());
        EXPECT_TRUE(writer.close().has_value());
        return bundle;
    }

    tcv::profiles::Storage store{storetest::test_factory(), no_origins()};
    tcv::resources::Resources resources;

private:
    fs::path m_package;
    std::string m_model;
};

tcv::dom::Action action_using(const std::string &type, std::map<std::string, uuids::uuid> used)
{
    auto action = storetest::make_action(type);
    for (const auto &[name, id] : used)
        action.Resources[name] = id;
    return action;
}

class ImporterTest : public testing::Test {
protected:
    struct Outcome {
        ProfileResult result;
        std::string error;
    };

    testsupport::TempDir dir;
    fs::path previous_temp = tcv::temp_folder_override;
    std::shared_ptr<tcv::profiles::Storage> live =
        std::make_shared<tcv::profiles::Storage>(storetest::test_factory(), no_origins());
    std::shared_ptr<tcv::resources::Resources> live_resources = std::make_shared<tcv::resources::Resources>();
    std::shared_ptr<Importer> importer = std::make_shared<Importer>(live, live_resources);
    std::vector<std::string> finished_devices;
    uuids::uuid existing; // the profile the live device had before

    void SetUp() override
    {
        tcv::temp_folder_override = dir / "tmp";
        fs::create_directories(dir / "tmp");
        ASSERT_TRUE(live->set_profiles_folder(dir / "live" / "Profiles"));
        ASSERT_TRUE(live->load_all());
        live_resources->set_path(dir / "live" / "Resources");
        ASSERT_TRUE(live_resources->load());
        QObject::connect(importer.get(), &Importer::import_finished,
                         [this](const std::string &device_id) { finished_devices.push_back(device_id); });
    }

    void TearDown() override
    {
        importer.reset();
        testsupport::drain_events();
        tcv::temp_folder_override = previous_temp;
    }

    void make_live_device(const std::string &model, const std::string &profile_name)
    {
        existing = live->create_new_device("LIVE", model);
        ASSERT_FALSE(existing.is_nil());
        ASSERT_TRUE(live->set_umbrella_name(existing, profile_name));
    }

    // Both halves through the importer's task group, as the profile operations run them.
    Outcome import_async(const fs::path &bundle, const std::string &model, bool replace)
    {
        auto prepared = importer->task_group().spawn(&Importer::prepare_profile_async, importer.get(), bundle,
                                                     std::string("LIVE"), model);
        if (!wait_until([&] { return prepared.isFinished(); }))
            return {{}, "timeout"};
        if (auto error = failure_of(prepared); !error.empty())
            return {{}, error};
        auto integrated = importer->task_group().spawn(&Importer::integrate_profiles_async, importer.get(),
                                                       prepared.result(), replace);
        prepared = {};
        if (!wait_until([&] { return integrated.isFinished(); }))
            return {{}, "timeout"};
        if (auto error = failure_of(integrated); !error.empty())
            return {{}, error};
        auto result = integrated.result();
        integrated = {};
        testsupport::drain_events();
        return {result, {}};
    }

    std::vector<std::string> live_profile_names()
    {
        std::vector<std::string> names = tcv::profiles::profile_names_for_device(*live, "LIVE");
        std::sort(names.begin(), names.end());
        return names;
    }

    tcv::dom::Umbrella &imported(const uuids::uuid &umbrella)
    {
        auto *record = live->find_umbrella_record(umbrella);
        EXPECT_NE(record, nullptr);
        return *record;
    }

    const tcv::dom::Action *action_at(const tcv::dom::Profile &page, tcv::Coordinates position)
    {
        const auto &actions = page.Controllers.at(keypad).Actions;
        const auto it = actions.find(position);
        return it == actions.end() ? nullptr : &it->second;
    }

    std::string resource_content(const uuids::uuid &id)
    {
        const auto file = live_resources->find(id);
        return file.empty() ? std::string("<none>") : read_file(file);
    }

    bool temp_folder_is_empty() { return fs::is_empty(dir / "tmp"); }
};

// A profile whose actions use resources in every place an action can stand, an image, a folder and
// a container, imported next to a live profile of the same name.
TEST_F(ImporterTest, BundleImportsAsEqualProfileWithNewIdentitiesAndResources)
{
    make_live_device("31VKM4401", "Studio");

    BundleSource source(dir / "package", "31VKM4401");
    const auto umbrella = source.add_profile("Studio");
    const auto page = source.first_page(umbrella);
    const auto shared = source.add_resource("shared.wav", "shared sound");
    const auto own = source.add_resource("own.wav", "container sound");
    const auto child_sound = source.add_resource("child.wav", "child sound");
    const auto deep = source.add_resource("deep.wav", "folder sound");
    const auto missing = uuids::random_uuid();

    auto first = action_using("com.example.sound", {{"a", shared}, {"gone", missing}});
    first.States.at(0).Image = source.add_image(page, "PNG picture");
    source.place(page, {1, 1}, first);
    source.place(page, {2, 1}, action_using("com.example.sound", {{"b", shared}}));
    auto container = action_using("com.example.multi", {{"own", own}});
    container.Actions = {storetest::make_action("com.example.plain"),
                         action_using("com.example.sound", {{"child", child_sound}})};
    source.place(page, {3, 1}, container);
    const auto folder = source.add_folder(page, {4, 2});
    ASSERT_FALSE(folder.is_nil());
    source.place(folder, {2, 2}, action_using("com.example.sound", {{"deep", deep}}));
    const auto bundle = source.write(dir / "one.tactivaProfile");

    const auto peeked = Importer::peek_profiles(bundle);
    EXPECT_EQ(peeked.type, tcv::packaging::bundle_type::version1);
    ASSERT_EQ(peeked.profiles.size(), 1u);
    EXPECT_EQ(peeked.profiles[0].first, umbrella);
    EXPECT_EQ(peeked.profiles[0].second, "Studio");

    const auto outcome = import_async(bundle, "31VKM4401", false);
    ASSERT_EQ(outcome.error, "");
    ASSERT_EQ(outcome.result.size(), 1u);
    EXPECT_EQ(finished_devices, std::vector<std::string>{"LIVE"});

    // The device keeps its profile; the new one is a copy under a name of its own.
    const auto copy_uuid = outcome.result.front();
    EXPECT_NE(copy_uuid, umbrella);
    EXPECT_NE(live->find_umbrella_record(existing), nullptr);
    const auto names = live_profile_names();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
    EXPECT_TRUE(std::count(names.begin(), names.end(), "Studio") == 1);

    auto &copy = imported(copy_uuid);
    EXPECT_EQ(copy.Device.UUID, "LIVE");
    EXPECT_EQ(copy.Device.Model, "31VKM4401");
    EXPECT_TRUE(tcv::is_strictly_inside(copy.folder, live->root_folder));
    ASSERT_EQ(copy.Pages.Pages.size(), 1u);
    const auto copy_page_uuid = copy.Pages.Pages.front();
    EXPECT_NE(copy_page_uuid, page);
    const auto &copy_page = copy.Pages.profiles.at(copy_page_uuid);

    const auto *a = action_at(copy_page, {1, 1});
    const auto *b = action_at(copy_page, {2, 1});
    const auto *multi = action_at(copy_page, {3, 1});
    ASSERT_TRUE(a && b && multi);
    EXPECT_EQ(a->UUID, "com.example.sound");
    EXPECT_NE(a->ActionID, first.ActionID);

    // The image came along into the live profile's own folder.
    ASSERT_FALSE(a->States.at(0).Image.empty());
    EXPECT_TRUE(tcv::is_strictly_inside(a->States.at(0).Image, copy.folder));
    EXPECT_EQ(read_file(a->States.at(0).Image), "PNG picture");

    // One resource used twice is added once; both refer to the same new id.
    const auto shared_copy = a->Resources.at("a");
    EXPECT_NE(shared_copy, shared);
    EXPECT_FALSE(shared_copy.is_nil());
    EXPECT_EQ(b->Resources.at("b"), shared_copy);
    EXPECT_EQ(resource_content(shared_copy), "shared sound");
    EXPECT_TRUE(a->Resources.at("gone").is_nil());

    // A container and its child, and an action on a folder page, are re-keyed alike.
    EXPECT_EQ(resource_content(multi->Resources.at("own")), "container sound");
    ASSERT_EQ(multi->Actions.size(), 2u);
    EXPECT_EQ(resource_content(multi->Actions[1].Resources.at("child")), "child sound");
    const auto *folder_action = action_at(copy_page, {4, 2});
    ASSERT_NE(folder_action, nullptr);
    const auto copy_folder = tcv::folder_profile_uuid(*folder_action);
    EXPECT_NE(copy_folder, folder);
    const auto *on_folder = action_at(copy_page.children.at(copy_folder), {2, 2});
    ASSERT_NE(on_folder, nullptr);
    EXPECT_NE(on_folder->Resources.at("deep"), deep);
    EXPECT_EQ(resource_content(on_folder->Resources.at("deep")), "folder sound");

    // What is in memory is what the live store reads back from disk.
    tcv::profiles::Storage reread(storetest::test_factory(), no_origins());
    ASSERT_TRUE(reread.set_profiles_folder(live->root_folder));
    ASSERT_TRUE(reread.load_all());
    const auto *from_disk = reread.find_umbrella_record(copy_uuid);
    ASSERT_NE(from_disk, nullptr);
    const auto &disk_page = from_disk->Pages.profiles.at(copy_page_uuid);
    EXPECT_EQ(action_at(disk_page, {2, 1})->Resources.at("b"), shared_copy);
    EXPECT_EQ(action_at(disk_page, {3, 1})->Actions[1].Resources, multi->Actions[1].Resources);

    EXPECT_TRUE(temp_folder_is_empty());
}

// Making room on the device: kept and renamed, replaced, or, for a model that holds one profile
// at a time, the first listed profile only in place of the device's.
TEST_F(ImporterTest, MakesRoomOnTheDeviceAsTheModelAndReplaceAsk)
{
    struct Case {
        const char *model;
        bool replace;
        std::size_t profiles_after;
        bool existing_kept;
    };
    const Case cases[] = {
        {"31VKM4401", false, 3, true},
        {"31VKM4401", true, 2, false},
        {"Dravill R4 Keyboard", false, 1, false},
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.model) + (c.replace ? " replace" : " keep"));
        live->unload_all();
        fs::remove_all(live->root_folder);
        ASSERT_TRUE(live->set_profiles_folder(dir / ("live" + std::to_string(round)) / "Profiles"));
        make_live_device(c.model, "Work");
        const fs::path existing_folder = live->find_umbrella_record(existing)->folder;

        BundleSource source(dir / ("package" + std::to_string(round)), c.model);
        source.add_profile("Work");
        source.add_profile("Work");
        const auto bundle = source.write(dir / ("two" + std::to_string(round++) + ".tactivaProfile"));

        const auto result = importer->import_profiles(bundle, "LIVE", c.model, c.replace);
        const auto names = live_profile_names();
        EXPECT_EQ(names.size(), c.profiles_after);
        if (c.existing_kept) {
            EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "names must differ";
        }
        EXPECT_EQ(live->find_umbrella_record(existing) != nullptr, c.existing_kept);
        EXPECT_EQ(fs::exists(existing_folder), c.existing_kept);
        EXPECT_EQ(result.size(), c.existing_kept ? 2u : c.profiles_after);
        for (const auto &uuid : result)
            EXPECT_NE(live->find_umbrella_record(uuid), nullptr);
        EXPECT_TRUE(temp_folder_is_empty());
    }
}

// A bundle made for a larger model is fitted to the target: actions beyond its grid are dropped.
TEST_F(ImporterTest, BundleForAnotherModelIsFittedToTheTarget)
{
    make_live_device("31VKM4401", "Mine");
    BundleSource source(dir / "package", "31VKR4401"); // 8 x 4 keys
    const auto umbrella = source.add_profile("Large");
    const auto page = source.first_page(umbrella);
    source.place(page, {1, 1}, storetest::make_action("com.example.fits"));
    source.place(page, {7, 3}, storetest::make_action("com.example.beyond"));
    const auto bundle = source.write(dir / "large.tactivaProfile");

    const auto outcome = import_async(bundle, "31VKM4401", false); // 5 x 3 keys
    ASSERT_EQ(outcome.error, "");
    ASSERT_EQ(outcome.result.size(), 1u);
    const auto &copy = imported(outcome.result.front());
    EXPECT_EQ(copy.Device.Model, "31VKM4401");
    const auto &copy_page = copy.Pages.profiles.at(copy.Pages.Pages.front());
    ASSERT_NE(action_at(copy_page, {1, 1}), nullptr);
    EXPECT_EQ(action_at(copy_page, {1, 1})->UUID, "com.example.fits");
    EXPECT_EQ(action_at(copy_page, {7, 3}), nullptr);
}

// A legacy bundle has no resources: references of its actions become nil.
TEST_F(ImporterTest, LegacyBundleImportsWithNilResourceReferences)
{
    make_live_device("31VKM4401", "Mine");
    BundleSource source(dir / "package", "31VKM4401");
    const auto umbrella = source.add_profile("Old");
    const auto id = source.add_resource("old.wav", "old sound");
    source.place(source.first_page(umbrella), {0, 1}, action_using("com.example.sound", {{"s", id}}));
    const auto bundle = source.write(dir / "legacy.tactivaProfile", false);
    EXPECT_EQ(Importer::peek_profiles(bundle).type, tcv::packaging::bundle_type::legacy);

    const auto result = importer->import_profiles(bundle, "LIVE", "31VKM4401", false);
    ASSERT_EQ(result.size(), 1u);
    const auto &copy = imported(result.front());
    const auto *action = action_at(copy.Pages.profiles.at(copy.Pages.Pages.front()), {0, 1});
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->Resources.at("s").is_nil());
    EXPECT_EQ(resource_content(id), "<none>");
}

// A live store without a profiles folder takes nothing: the staged folders are not moved into the
// working directory, and the failure is logged.
TEST_F(ImporterTest, NothingIsMovedWhenTheLiveStoreHasNoFolder)
{
    BundleSource source(dir / "package", "31VKM4401");
    source.add_profile("Homeless");
    const auto bundle = source.write(dir / "homeless.tactivaProfile");

    auto rootless = std::make_shared<tcv::profiles::Storage>(storetest::test_factory(), no_origins());
    Importer lone(rootless, live_resources);
    const fs::path previous_cwd = fs::current_path();
    fs::create_directories(dir / "cwd");
    fs::current_path(dir / "cwd");
    storetest::Logs logs;
    const auto result = lone.import_profiles(bundle, "LIVE", "31VKM4401", false);
    fs::current_path(previous_cwd);

    ASSERT_EQ(result.size(), 1u); // every staged profile is reported, moved or not
    EXPECT_TRUE(fs::is_empty(dir / "cwd"));
    EXPECT_EQ(rootless->find_umbrella_record(result.front()), nullptr);
    bool logged = false;
    for (const auto &e : logs.take())
        logged = logged || (e.level == 1 && e.module == "packaging" && e.message.starts_with("integration: failed to move"));
    EXPECT_TRUE(logged);
    EXPECT_TRUE(temp_folder_is_empty());
}

// One archive member as Python's zipfile is told to write it.
struct Member {
    std::string name;
    std::string data;
    bool symlink = false;
};

void python_zip(const fs::path &archive, const std::vector<Member> &members, bool append = false)
{
    json listed = json::array();
    for (const auto &m : members)
        listed.push_back({m.name, m.data, m.symlink});
    const fs::path members_file = archive.string() + ".members.json";
    write_file(members_file, listed.dump());
    const auto result = testsupport::run_python(
        "import json, sys, zipfile\n"
        "members = json.load(open(sys.argv[2]))\n"
        "with zipfile.ZipFile(sys.argv[1], sys.argv[3], zipfile.ZIP_DEFLATED) as z:\n"
        "    for name, data, link in members:\n"
        "        info = zipfile.ZipInfo(name)\n"
        "        info.compress_type = zipfile.ZIP_DEFLATED\n"
        "        info.external_attr = (0o120777 if link else 0o100644) << 16\n"
        "        z.writestr(info, data)\n",
        {archive.string(), members_file.string(), append ? "a" : "w"});
    fs::remove(members_file);
    ASSERT_EQ(result.exit_code, 0) << result.err;
}

// Hostile or broken bundles are refused with a clear error, in both forms, and leave everything
// outside the temporary folder as it was; the staging folder goes too.
TEST_F(ImporterTest, HostileAndBrokenBundlesAreRefusedWithoutTrace)
{
    make_live_device("31VKM4401", "Mine");
    const auto a_profile = uuids::to_upper_string(uuids::random_uuid()) + ".taProfile";
    const std::string package = json{{"FormatVersion", 1}, {"DeviceModel", "31VKM4401"}}.dump();
    const auto manifest = [](const std::string &device) {
        return json{{"Version", "3.0"}, {"Name", "P"}, {"Device", {{"Model", "31VKM4401"}, {"UUID", device}}}}.dump();
    };

    // A well-made bundle whose end is cut off.
    BundleSource source(dir / "package", "31VKM4401");
    source.add_profile("Whole");
    const auto whole = source.write(dir / "whole.tactivaProfile");
    const std::string bytes = read_file(whole);
    write_file(dir / "truncated.tactivaProfile", bytes.substr(0, bytes.size() / 2));

    struct Case {
        const char *name;
        std::vector<Member> members;
        const char *error;
    };
    const std::vector<Case> cases = {
        {"climbing",
         {{"package.json", package},
          {"Profiles/" + a_profile + "/manifest.json", manifest("D")},
          {"Profiles/../../escape.txt", "out"}},
         "loading: failed to unzip profiles"},
        {"link out",
         {{"package.json", package},
          {"Profiles/" + a_profile + "/manifest.json", manifest("D")},
          {"Profiles/outside", (dir / "victim").string(), true},
          {"Profiles/outside/escape.txt", "out"}},
         "loading: failed to unzip profiles"},
        {"package not JSON", {{"package.json", "{ not json"}}, "loading: failed to unzip profiles"},
        {"manifest not JSON",
         {{"package.json", package}, {"Profiles/" + a_profile + "/manifest.json", "<xml/>"}},
         "preparation: content corrupted"},
        {"two devices",
         {{"package.json", package},
          {"Profiles/" + a_profile + "/manifest.json", manifest("D1")},
          {"Profiles/" + uuids::to_upper_string(uuids::random_uuid()) + ".taProfile/manifest.json", manifest("D2")}},
         "preparation: content corrupted"},
        {"truncated", {}, "loading: failed to unzip profiles"},
    };

    fs::create_directories(dir / "victim");
    testsupport::drain_events();
    const auto before = snapshot(dir.path());
    const auto live_before = live_profile_names();
    storetest::Logs logs;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path bundle = dir / "truncated.tactivaProfile";
        if (!c.members.empty()) {
            bundle = dir / "hostile.tactivaProfile";
            python_zip(bundle, c.members);
        }
        const auto with_bundle = snapshot(dir.path());

        EXPECT_EQ(import_async(bundle, "31VKM4401", false).error, c.error);
        EXPECT_TRUE(importer->import_profiles(bundle, "LIVE", "31VKM4401", false).empty());
        EXPECT_TRUE(logs.has(0, "packaging", c.error));
        testsupport::drain_events();

        EXPECT_EQ(snapshot(dir.path()), with_bundle);
        EXPECT_EQ(live_profile_names(), live_before);
        EXPECT_TRUE(finished_devices.empty());
        if (!c.members.empty())
            fs::remove(bundle);
    }
    EXPECT_EQ(snapshot(dir.path()), before);
}

// Images and resources that a bundle names outside itself never reach the user's store: the
// references are dropped, the rest of the profile comes in.
TEST_F(ImporterTest, ReferencesOutsideTheBundleAreDropped)
{
    make_live_device("31VKM4401", "Mine");
    const fs::path secret = dir / "secret" / "secret.png";
    write_file(secret, "TOP SECRET");

    BundleSource source(dir / "package", "31VKM4401");
    const auto umbrella = source.add_profile("Sneaky");
    const auto page = source.first_page(umbrella);
    const auto fine = source.add_resource("fine.wav", "fine sound");
    const auto absolute = uuids::random_uuid();
    const auto climbing = uuids::random_uuid();
    auto absolute_image = storetest::make_action("com.example.one");
    absolute_image.States.at(0).Image = source.add_image(page, "PNG own");
    source.place(page, {0, 1}, absolute_image);
    auto relative_image = storetest::make_action("com.example.two");
    relative_image.States.at(0).Image = source.add_image(page, "PNG own 2");
    source.place(page, {1, 1}, relative_image);
    source.place(page, {2, 1},
                 action_using("com.example.sound", {{"abs", absolute}, {"up", climbing}, {"fine", fine}}));

    // Point the stored references outside, as a hand-made bundle may.
    const auto page_manifest = source.page_manifest(page);
    json doc = json::parse(read_file(page_manifest));
    std::vector<std::string> hostile = {secret.string(), "../../../../../../secret/secret.png"};
    int replaced = 0;
    std::function<void(json &)> patch = [&](json &node) {
        if (node.is_object()) {
            for (auto &[key, value] : node.items()) {
                if ((key == "Image" || key == "Icon") && value.is_string() && !value.get<std::string>().empty())
                    value = hostile[replaced++ % hostile.size()];
                else
                    patch(value);
            }
        } else if (node.is_array()) {
            for (auto &item : node)
                patch(item);
        }
    };
    patch(doc);
    ASSERT_GE(replaced, 2);
    doc["Icon"] = secret.string();
    write_file(page_manifest, doc.dump());
    json resources = json::parse(read_file(dir / "package" / "Resources" / "manifest.json"));
    resources["resources"][uuids::to_string(absolute)] = {{"file", (dir / "secret" / "secret.png").string()}};
    resources["resources"][uuids::to_string(climbing)] = {{"file", "../../secret/secret.png"}};
    write_file(dir / "package" / "Resources" / "manifest.json", resources.dump());
    const auto bundle = source.write(dir / "sneaky.tactivaProfile");

    const auto outcome = import_async(bundle, "31VKM4401", false);
    ASSERT_EQ(outcome.error, "");
    ASSERT_EQ(outcome.result.size(), 1u);
    const auto &copy = imported(outcome.result.front());
    const auto &copy_page = copy.Pages.profiles.at(copy.Pages.Pages.front());
    EXPECT_TRUE(copy_page.Icon.empty());
    EXPECT_TRUE(action_at(copy_page, {0, 1})->States.at(0).Image.empty());
    EXPECT_TRUE(action_at(copy_page, {1, 1})->States.at(0).Image.empty());
    const auto &used = action_at(copy_page, {2, 1})->Resources;
    EXPECT_TRUE(used.at("abs").is_nil());
    EXPECT_TRUE(used.at("up").is_nil());
    EXPECT_EQ(resource_content(used.at("fine")), "fine sound");

    for (const auto &[name, content] : snapshot(dir / "live"))
        EXPECT_EQ(content.find("TOP SECRET"), std::string::npos) << name;
}

// Shutting down while a long unpack runs stops it: the import fails with the unpack's error, the
// shutdown finishes after it, the live store is untouched and later imports are refused.
TEST_F(ImporterTest, ShutdownStopsARunningImport)
{
    make_live_device("31VKM4401", "Mine");
    BundleSource source(dir / "package", "31VKM4401");
    const auto umbrella = source.add_profile("Huge");
    const auto bundle = source.write(dir / "huge.tactivaProfile");
    // Enough members that unpacking them all takes far longer than noticing that it has begun.
    std::vector<Member> filler;
    const std::string folder = "Profiles/" + uuids::to_upper_string(umbrella) + ".taProfile/filler/";
    for (int i = 0; i < 20000; ++i)
        filler.push_back({folder + std::to_string(i) + ".bin", std::string(64, 'x')});
    python_zip(bundle, filler, true);

    testsupport::drain_events();
    const auto live_before = snapshot(dir / "live");
    auto prepared = importer->task_group().spawn(&Importer::prepare_profile_async, importer.get(), bundle,
                                                 std::string("LIVE"), std::string("31VKM4401"));
    const auto unpacking = [&] {
        for (const auto &staging : fs::directory_iterator(dir / "tmp"))
            if (fs::exists(staging.path() / "Profiles" / (uuids::to_upper_string(umbrella) + ".taProfile") / "filler"))
                return true;
        return false;
    };
    ASSERT_TRUE(wait_until(unpacking));
    ASSERT_FALSE(prepared.isFinished());

    const auto started = std::chrono::steady_clock::now();
    auto stopped = importer->shutdown();
    ASSERT_TRUE(wait_until([&] { return stopped.isFinished(); }));
    EXPECT_TRUE(prepared.isFinished());
    EXPECT_EQ(failure_of(prepared), "loading: failed to unzip profiles");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

    auto refused = importer->task_group().spawn(&Importer::prepare_profile_async, importer.get(), bundle,
                                                std::string("LIVE"), std::string("31VKM4401"));
    EXPECT_TRUE(refused.isCanceled());

    prepared = {};
    testsupport::drain_events();
    EXPECT_EQ(snapshot(dir / "live"), live_before);
    EXPECT_TRUE(temp_folder_is_empty());
    EXPECT_TRUE(finished_devices.empty());
}

// A stop at any point of an import, before it starts or when it resumes after any of its waits,
// ends it with "import cancelled" before it removes or replaces anything: every file of the live
// stores is as it was (resources copied before the stop are taken back) and the staging folder is
// gone. Stopping at a later wait each round, the last round finds no wait left and imports.
TEST_F(ImporterTest, StopAtEachWaitLeavesTheStoresByteIdentical)
{
    make_live_device("31VKM4401", "Mine");
    BundleSource source(dir / "package", "31VKM4401");
    const auto umbrella = source.add_profile("Incoming");
    source.place(source.first_page(umbrella), {1, 1},
                 action_using("com.example.sound", {{"a", source.add_resource("a.wav", "sound a")},
                                                     {"b", source.add_resource("b.wav", "sound b")}}));
    const auto bundle = source.write(dir / "incoming.tactivaProfile");
    testsupport::drain_events();
    const auto before = snapshot(dir / "live");

    int stop_at = 0;
    for (;; ++stop_at) {
        SCOPED_TRACE("stop at wait " + std::to_string(stop_at));
        importer = std::make_shared<Importer>(live, live_resources);
        int waits = 0;
        importer->set_resume_observer([&] {
            if (++waits == stop_at)
                (void)importer->shutdown();
        });

        auto prepared = importer->task_group().spawn(&Importer::prepare_profile_async, importer.get(), bundle,
                                                     std::string("LIVE"), std::string("31VKM4401"));
        if (stop_at == 0)
            (void)importer->shutdown();
        ASSERT_TRUE(wait_until([&] { return prepared.isFinished(); }));
        std::string error = failure_of(prepared);
        ProfileResult result;
        if (error.empty()) {
            auto integrated = importer->task_group().spawn(&Importer::integrate_profiles_async, importer.get(),
                                                           prepared.result(), true);
            prepared = {};
            ASSERT_TRUE(wait_until([&] { return integrated.isFinished(); }));
            error = failure_of(integrated);
            if (error.empty())
                result = integrated.result();
        }
        prepared = {};
        if (waits < stop_at) {
            ASSERT_EQ(error, "");
            EXPECT_EQ(result.size(), 1u);
            break;
        }

        EXPECT_EQ(error, "import cancelled");
        // Taken-back files are deleted off this thread, so a look may meet a file going away.
        EXPECT_TRUE(wait_until([&] {
            try {
                return snapshot(dir / "live") == before;
            } catch (const fs::filesystem_error &) {
                return false;
            }
        }));
        EXPECT_EQ(live_profile_names(), std::vector<std::string>{"Mine"});
        testsupport::drain_events();
        EXPECT_TRUE(temp_folder_is_empty());
    }
    EXPECT_GE(stop_at, 3) << "both halves wait for a pool job";
    EXPECT_EQ(live_profile_names(), std::vector<std::string>{"Incoming"});
}

} // namespace
