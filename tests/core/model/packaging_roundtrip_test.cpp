// End to end: a profile made through the live stores travels through a real bundle (or a real
// backup) into another installation, and comes out equal apart from its identities.

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/model/dom/action_tree.h"
#include "core/model/dom/folder_link.h"
#include "core/model/packaging/exporter.h"
#include "core/model/packaging/importer.h"
#include "core/model/profiles/storage.h"
#include "core/model/resources/resources.h"
#include "core/base/util/path_checks.h"
#include "core/model/profile_store_support.h"
#include "core/model/restore_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tcv::packaging::Exporter;
using tcv::packaging::Importer;
using testsupport::read_file;
using testsupport::write_file;

constexpr tcv::Controller::Value keypad = tcv::Controller::Keypad;
constexpr tcv::Controller::Value encoder = tcv::Controller::Encoder;
constexpr const char model[] = "31VLS4401";
constexpr const char routine_type[] = "com.orvane.tactiva.multiactions.routine";

// The standard output and exit code of a shell command.
struct Command {
    int exit_code = -1;
    std::string out;
};

Command run(const std::string &command)
{
    Command result;
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.out.append(buffer, n);
    const int status = ::pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string shell_quoted(const fs::path &path)
{
    return "'" + path.string() + "'";
}

// The entry names that `unzip -l` lists, in archive order.
std::vector<std::string> unzip_listing(const fs::path &archive)
{
    const Command listed = run("unzip -l " + shell_quoted(archive));
    EXPECT_EQ(listed.exit_code, 0) << listed.out;
    std::vector<std::string> names;
    std::istringstream lines(listed.out);
    int separators = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("---------")) {
            ++separators;
            continue;
        }
        if (separators != 1)
            continue;
        std::istringstream fields(line);
        std::string length, date, time, name;
        fields >> length >> date >> time;
        std::getline(fields >> std::ws, name);
        names.push_back(name);
    }
    return names;
}

std::string unzip_member(const fs::path &archive, const std::string &member)
{
    const Command printed = run("unzip -p " + shell_quoted(archive) + " " + shell_quoted(member));
    EXPECT_EQ(printed.exit_code, 0) << member;
    return printed.out;
}

using testsupport::failure_of;
using testsupport::wait_until;

tcv::profiles::Storage::origin_resolver_t no_origins()
{
    return [](const std::string &) { return std::optional<tcv::dom::ActionOrigin>(); };
}

// A profile store and a resource store living side by side in one folder, as the application
// keeps them.
struct Installation {
    explicit Installation(const fs::path &root)
    {
        EXPECT_TRUE(profiles->set_profiles_folder(root / "Profiles"));
        EXPECT_TRUE(profiles->load_all());
        resources->set_path(root / "Resources");
        EXPECT_TRUE(resources->load());
    }

    std::shared_ptr<tcv::profiles::Storage> profiles =
        std::make_shared<tcv::profiles::Storage>(storetest::test_factory(), no_origins());
    std::shared_ptr<tcv::resources::Resources> resources = std::make_shared<tcv::resources::Resources>();
};

// A profile with everything but its identities: image paths become the bytes of their files,
// resource ids the bytes of the resource files, a folder link the page it opens. The identities
// met on the way (uuids, action ids, resource ids) and the files read are collected apart.
class Picture {
public:
    Picture(const tcv::profiles::Storage &store, const tcv::resources::Resources &resources, const uuids::uuid &umbrella)
        : m_resources(resources)
    {
        const auto *record = store.find_umbrella_record(umbrella);
        EXPECT_NE(record, nullptr);
        if (record)
            shape = of(*record);
    }

    json shape;
    std::set<std::string> ids;
    std::set<fs::path> files;

private:
    json file(const std::string &path)
    {
        if (path.empty())
            return nullptr;
        EXPECT_TRUE(fs::is_regular_file(path)) << path;
        files.insert(path);
        return "bytes: " + read_file(path);
    }

    json of(const tcv::dom::Umbrella &umbrella)
    {
        ids.insert(uuids::to_string(umbrella.UUID));
        json pages = json::array();
        for (const auto &id : umbrella.Pages.Pages)
            pages.push_back(of(umbrella.Pages.profiles.at(id)));
        json backgrounds = json::object();
        for (const auto &[kind, image] : umbrella.Backgrounds)
            backgrounds[std::to_string(kind.value)] = file(image);
        json default_page = nullptr;
        if (!umbrella.Pages.Default.is_nil())
            default_page = of(umbrella.Pages.profiles.at(umbrella.Pages.Default));
        return {{"Name", umbrella.Name},
                {"Model", umbrella.Device.Model},
                {"Pages", pages},
                {"Default", default_page},
                {"page records", umbrella.Pages.profiles.size()},
                {"Backgrounds", backgrounds},
                {"AppIdentifier", umbrella.AppIdentifier ? json(*umbrella.AppIdentifier) : json(nullptr)}};
    }

    json of(const tcv::dom::Profile &page)
    {
        ids.insert(uuids::to_string(page.UUID));
        json controllers = json::object();
        for (const auto &[kind, controller] : page.Controllers) {
            json actions = json::object();
            for (const auto &[position, action] : controller.Actions)
                actions[position.to_string()] = of(action, page);
            json routers = json::object();
            for (const auto &[from, to] : controller.Routers)
                routers[from.to_string()] = to.to_string();
            controllers[std::to_string(kind.value)] = {
                {"Background", file(controller.Background)}, {"Routers", routers}, {"Actions", actions}};
        }
        return {{"Name", page.Name}, {"Icon", file(page.Icon)}, {"Controllers", controllers},
                {"folders", page.children.size()}};
    }

    json of(const tcv::dom::Action &action, const tcv::dom::Profile &page)
    {
        json j = action;
        if (!action.ActionID.is_nil())
            ids.insert(uuids::to_string(action.ActionID));
        j.erase("ActionID");
        j.erase("permanentUUID");
        for (std::size_t i = 0; i < action.States.size(); ++i)
            if (!action.States[i].Image.empty())
                j["States"][i]["Image"] = file(action.States[i].Image);
        if (action.Encoder) {
            if (!action.Encoder->Icon.empty())
                j["Encoder"]["Icon"] = file(action.Encoder->Icon);
            if (!action.Encoder->background.empty())
                j["Encoder"]["background"] = file(action.Encoder->background);
        }
        json resources = json::object();
        for (const auto &[name, id] : action.Resources) {
            ids.insert(uuids::to_string(id));
            const fs::path stored = m_resources.find(id);
            EXPECT_FALSE(stored.empty()) << name;
            resources[name] = stored.empty() ? json("missing") : file(stored.string());
        }
        j["Resources"] = resources;
        json children = json::array();
        for (const auto &child : action.Actions)
            children.push_back(of(child, page));
        j["Actions"] = children;
        if (tcv::is_folder_action_id(action.UUID)) {
            j["Settings"].erase("ProfileUUID");
            const auto opened = page.children.find(tcv::folder_profile_uuid(action));
            EXPECT_NE(opened, page.children.end()) << "folder action opens no folder of its page";
            if (opened != page.children.end()) {
                EXPECT_EQ(opened->second.parent, page.UUID);
                j["opens"] = of(opened->second);
            }
        }
        return j;
    }

    const tcv::resources::Resources &m_resources;
};

bool shares_any(const std::set<std::string> &a, const std::set<std::string> &b)
{
    for (const auto &each : a)
        if (b.contains(each))
            return true;
    return false;
}

// The source installation holds one profile of three pages and a default page:
//   Main   Keypad 0,0: key with image, title, settings and the sound resource
//          Keypad 1,0: folder action; in the folder, Keypad 2,1: an action with an image
//          page icon, Keypad background
//   Mixer  Keypad 0,0: multi-action whose routine holds an action with an image and a folder action;
//          in that folder, Keypad 1,0: an action using the sound resource too
//   Lights Encoder 0,0: dial with an icon
// with a profile-wide Keypad background and an application it follows.
class PackagingRoundTrip : public testing::Test {
protected:
    testsupport::TempDir dir;
    restoretest::TempFolderOverride temp{dir / "tmp"};
    Installation source{dir / "source"};
    uuids::uuid umbrella;
    uuids::uuid main_page, mixer_page, lights_page, folder, nested_folder;
    uuids::uuid sound = uuids::random_uuid();
    std::vector<std::unique_ptr<Importer>> importers;

    void SetUp() override { build_source(); }

    void TearDown() override
    {
        importers.clear();
        testsupport::drain_events();
    }

    fs::path picture_file(const std::string &name, const std::string &content)
    {
        const fs::path file = dir / "pictures" / name;
        write_file(file, content);
        return file;
    }

    std::string page_image(const uuids::uuid &page, const std::string &content)
    {
        const auto stored = source.profiles->store_page_image(page, picture_file("image.png", content));
        EXPECT_FALSE(stored.empty());
        return stored.string();
    }

    void place(const uuids::uuid &page, tcv::Controller::Value kind, tcv::Coordinates position, tcv::dom::Action action)
    {
        ASSERT_TRUE(source.profiles->update_profile_value(page, [&](tcv::dom::Profile &record) {
            record.Controllers.at(kind).Actions[position] = action;
            return true;
        }));
    }

    void build_source()
    {
        auto &store = *source.profiles;
        umbrella = store.create_new_device("SRC", model);
        ASSERT_FALSE(umbrella.is_nil());
        ASSERT_TRUE(store.set_umbrella_name(umbrella, "Studio"));
        ASSERT_TRUE(store.set_umbrella_smart_profile_process(umbrella, "org.example.editor"));
        ASSERT_TRUE(store.set_controller_background_image0(umbrella, keypad,
                                                           picture_file("wide.png", "PNG profile background")));
        main_page = store.find_umbrella_record(umbrella)->Pages.Pages.front();
        mixer_page = store.create_new_page(umbrella, 1);
        lights_page = store.create_new_page(umbrella, 2);
        ASSERT_FALSE(mixer_page.is_nil() || lights_page.is_nil());
        ASSERT_TRUE(store.set_profile_name(main_page, "Main"));
        ASSERT_TRUE(store.set_profile_name(mixer_page, "Mixer"));
        ASSERT_TRUE(store.set_profile_name(lights_page, "Lights"));
        ASSERT_TRUE(store.set_profile_icon(main_page, picture_file("icon.png", "PNG page icon")));
        store.set_controller_background_image(main_page, keypad, picture_file("bg.png", "PNG keypad background"));

        write_file(dir / "scratch" / "sound.wav", "RIFF the sound");
        ASSERT_TRUE(source.resources->add_file(sound, dir / "scratch" / "sound.wav"));

        auto key = storetest::make_action("com.example.sound", page_image(main_page, "PNG key"));
        key.Name = "Play";
        key.States.at(0).Title = "Intro";
        key.Settings = {{"volume", 7}, {"label", "Intro"}, {"loop", false}};
        key.Resources["sound"] = sound;
        place(main_page, keypad, {0, 0}, key);

        folder = store.create_new_folder(storetest::address("SRC", main_page, keypad, 1, 0));
        ASSERT_FALSE(folder.is_nil());
        auto in_folder = storetest::make_action("com.example.infolder", page_image(folder, "PNG in folder"));
        in_folder.Settings = {{"target", "lamp"}};
        place(folder, keypad, {2, 1}, in_folder);

        // The folder action is made in place, then moved into the multi-action's routine.
        nested_folder = store.create_new_folder(storetest::address("SRC", mixer_page, keypad, 3, 2));
        ASSERT_FALSE(nested_folder.is_nil());
        auto deep = storetest::make_action("com.example.deep");
        deep.Resources["again"] = sound;
        place(nested_folder, keypad, {1, 0}, deep); // 0,0 belongs to the folder's back action
        ASSERT_TRUE(store.update_profile_value(mixer_page, [&](tcv::dom::Profile &page) {
            auto &actions = page.Controllers.at(keypad).Actions;
            auto folder_action = actions.at({3, 2});
            actions.erase({3, 2});
            tcv::dom::Action routine;
            routine.Actions = {storetest::make_action("com.example.scene", page_image(mixer_page, "PNG scene")),
                               folder_action};
            auto multi = storetest::make_action(routine_type);
            multi.Settings = {{"mode", "sequence"}};
            multi.Actions = {routine};
            actions[{0, 0}] = multi;
            return true;
        }));

        auto dial = storetest::make_action("com.example.dial");
        dial.Encoder.emplace();
        dial.Encoder->Icon = page_image(lights_page, "PNG dial");
        dial.Settings = {{"step", 5}};
        place(lights_page, encoder, {0, 0}, dial);
    }

    Importer &importer_for(Installation &target)
    {
        importers.push_back(std::make_unique<Importer>(target.profiles, target.resources));
        return *importers.back();
    }

    // The imported profile equals the source's in everything but identities, which are all new;
    // its files lie in the target installation; the target reads the same back from disk.
    void expect_equal_copy(const Installation &target, const uuids::uuid &copy_uuid)
    {
        const Picture original(*source.profiles, *source.resources, umbrella);
        const Picture copy(*target.profiles, *target.resources, copy_uuid);
        EXPECT_EQ(copy.shape, original.shape);
        // Equal counts: no two identities merged, and a resource used twice was added once.
        EXPECT_EQ(copy.ids.size(), original.ids.size());
        EXPECT_FALSE(shares_any(copy.ids, original.ids));
        const fs::path target_root = target.profiles->root_folder.parent_path();
        for (const auto &file : copy.files)
            EXPECT_TRUE(tcv::is_strictly_inside(file, target_root)) << file;

        const auto *record = target.profiles->find_umbrella_record(copy_uuid);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Device.UUID, "LIVE");
        EXPECT_EQ(record->Device.Model, model);

        tcv::profiles::Storage reread(storetest::test_factory(), no_origins());
        ASSERT_TRUE(reread.set_profiles_folder(target.profiles->root_folder));
        ASSERT_TRUE(reread.load_all());
        EXPECT_EQ(Picture(reread, *target.resources, copy_uuid).shape, copy.shape);
    }

    fs::path export_bundle()
    {
        const fs::path bundle = dir / "out" / "Studio.tactivaProfile";
        fs::create_directories(bundle.parent_path());
        EXPECT_TRUE(Exporter::pack(*source.profiles, *source.resources, "SRC", device_settings, {umbrella}, bundle));
        return bundle;
    }

    const json device_settings = {{"Brightness", 60}, {"Sleep", {{"minutes", 10}}}};
};

TEST_F(PackagingRoundTrip, BundleHasThePackageLayout)
{
    const fs::path bundle = export_bundle();
    const auto names = unzip_listing(bundle);
    ASSERT_FALSE(names.empty());
    const auto has = [&](const std::string &name) { return std::find(names.begin(), names.end(), name) != names.end(); };

    const std::string profile = "Profiles/" + uuids::to_upper_string(umbrella) + ".taProfile/";
    const std::string resource = "Resources/" + uuids::to_string(sound) + "/";
    EXPECT_TRUE(has("package.json"));
    EXPECT_TRUE(has(profile + "manifest.json"));
    EXPECT_TRUE(has("Resources/manifest.json"));
    EXPECT_TRUE(has(resource + "sound.wav"));

    std::set<std::string> pages_seen;
    std::size_t images = 0;
    for (const auto &name : names) {
        EXPECT_TRUE(name == "package.json" || name == "Profiles/" || name.starts_with(profile) ||
                    name == "Resources/" || name == "Resources/manifest.json" || name.starts_with(resource))
            << name;
        if (name.ends_with("/manifest.json") && name.starts_with(profile) && name != profile + "manifest.json")
            pages_seen.insert(fs::path(name).parent_path().filename().string());
        if (name.find("/Images/") != std::string::npos && !name.ends_with("/"))
            ++images;
    }
    const auto *record = source.profiles->find_umbrella_record(umbrella);
    std::set<std::string> pages_expected;
    for (const auto &[id, page] : record->Pages.profiles)
        tcv::profiles::visit_profile_tree(page, [&](const tcv::dom::Profile &each) {
            pages_expected.insert(uuids::to_upper_string(each.UUID));
        });
    EXPECT_EQ(pages_seen, pages_expected);
    EXPECT_TRUE(pages_expected.contains(uuids::to_upper_string(folder)));
    EXPECT_TRUE(pages_expected.contains(uuids::to_upper_string(nested_folder)));
    EXPECT_EQ(images, 7u); // profile background, page icon, Keypad background, key, folder, scene, dial

    const std::string package_text = unzip_member(bundle, "package.json");
    const json package = json::parse(package_text);
    EXPECT_EQ(package.dump(), package_text); // compact, keys in order
    EXPECT_EQ(package["FormatVersion"], 1);
    EXPECT_EQ(package["DeviceModel"], model);
    EXPECT_EQ(package["DeviceSettings"], device_settings);
    EXPECT_EQ(package["OSType"], "macOS");

    const json manifest = json::parse(unzip_member(bundle, profile + "manifest.json"));
    EXPECT_NE(manifest["Device"]["UUID"], "SRC");
    EXPECT_TRUE(uuids::uuid::from_string(manifest["Device"]["UUID"].get<std::string>()).has_value());
    EXPECT_EQ(manifest["Pages"]["Current"], uuids::to_string(uuids::uuid{}));
    EXPECT_EQ(manifest["Name"], "Studio");
}

TEST_F(PackagingRoundTrip, SynchronousImportGivesAnEqualProfileWithNewIdentities)
{
    const fs::path bundle = export_bundle();
    Installation target(dir / "target");
    const auto result = importer_for(target).import_profiles(bundle, "LIVE", model, false);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_NE(result.front(), umbrella);
    expect_equal_copy(target, result.front());
    testsupport::drain_events();
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

TEST_F(PackagingRoundTrip, AsynchronousImportGivesAnEqualProfileWithNewIdentities)
{
    const fs::path bundle = export_bundle();
    Installation target(dir / "target");
    Importer &importer = importer_for(target);

    auto prepared = importer.task_group().spawn(&Importer::prepare_profile_async, &importer, bundle,
                                                std::string("LIVE"), std::string(model));
    ASSERT_TRUE(wait_until([&] { return prepared.isFinished(); }));
    ASSERT_EQ(failure_of(prepared), "");
    auto integrated =
        importer.task_group().spawn(&Importer::integrate_profiles_async, &importer, prepared.result(), false);
    prepared = {};
    ASSERT_TRUE(wait_until([&] { return integrated.isFinished(); }));
    ASSERT_EQ(failure_of(integrated), "");
    const auto result = integrated.result();
    integrated = {};

    ASSERT_EQ(result.size(), 1u);
    expect_equal_copy(target, result.front());
    testsupport::drain_events();
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

TEST_F(PackagingRoundTrip, BackupRestoresEqualProfilesKeepingIdentities)
{
    const fs::path archive = dir / "out" / "all.tactivaProfilesBackup";
    fs::create_directories(archive.parent_path());
    ASSERT_TRUE(tcv::packaging::backup_profiles(Exporter(source.profiles, source.resources), archive));

    Installation fresh(dir / "fresh");
    ASSERT_TRUE(importer_for(fresh).restore_backup(archive));

    const Picture original(*source.profiles, *source.resources, umbrella);
    const Picture restored(*fresh.profiles, *fresh.resources, umbrella);
    EXPECT_EQ(restored.shape, original.shape);
    EXPECT_EQ(restored.ids, original.ids);
    for (const auto &file : restored.files)
        EXPECT_TRUE(tcv::is_strictly_inside(file, dir / "fresh")) << file;
    const auto *record = fresh.profiles->find_umbrella_record(umbrella);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Device.UUID, "SRC");
}

} // namespace
