#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/model/dom/folder_link.h"
#include "core/model/packaging/exporter.h"
#include "core/model/profiles/storage.h"
#include "core/model/resources/resources.h"
#include "core/base/util/temp_paths.h"
#include "core/model/profile_store_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using storetest::address;

// What Python's zipfile (an independent reader) sees in an archive, and whether `unzip -l` opens it.
struct ArchiveView {
    std::vector<std::string> names;
    json package;                    // null when the archive has no "package.json"
    json manifests = json::object(); // entry name -> profile manifest
    int unzip_exit = -1;

    bool has(const std::string &name) const { return std::find(names.begin(), names.end(), name) != names.end(); }
    bool has_suffix(const std::string &suffix) const
    {
        return std::any_of(names.begin(), names.end(), [&](const std::string &n) {
            return n.size() >= suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0;
        });
    }
};

ArchiveView view_archive(const fs::path &archive)
{
    const auto result = testsupport::run_python(R"(
import json, subprocess, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    names = z.namelist()
    package = z.read('package.json').decode() if 'package.json' in names else 'null'
    manifests = {n: json.loads(z.read(n)) for n in names if n.lower().endswith('.taprofile/manifest.json')}
unzip = subprocess.run(['unzip', '-l', sys.argv[1]], capture_output=True).returncode
print(json.dumps({'names': names, 'package': package, 'manifests': manifests, 'unzip': unzip}))
)",
                                                {archive.string()});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    ArchiveView view;
    const json out = json::parse(result.out);
    view.names = out["names"].get<std::vector<std::string>>();
    view.package = json::parse(out["package"].get<std::string>());
    view.manifests = out["manifests"];
    view.unzip_exit = out["unzip"].get<int>();
    return view;
}

void extract_archive_with_python(const fs::path &archive, const fs::path &folder)
{
    const auto result = testsupport::run_python("import sys, zipfile\nzipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])\n",
                                                {archive.string(), folder.string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
}

// The application's stores always resolve action origins; these tests know no plug-in.
tcv::profiles::Storage::origin_resolver_t no_origins()
{
    return [](const std::string &) { return std::optional<tcv::dom::ActionOrigin>(); };
}

bool is_empty_folder(const fs::path &folder)
{
    return fs::is_directory(folder) && fs::is_empty(folder);
}

// The profiles of the shared fixture, loaded from disk into a store made as the application makes
// it, with a resource store beside it: one action of U1 uses a stored resource and names one the
// store lacks, and two actions come from third-party plug-ins.
class ProfileExporter : public storetest::StoreFixture {
protected:
    tcv::profiles::Storage source{storetest::test_factory(), no_origins()};
    std::shared_ptr<tcv::profiles::Storage> shared_store{std::shared_ptr<tcv::profiles::Storage>(), &source};
    std::shared_ptr<tcv::resources::Resources> resources = std::make_shared<tcv::resources::Resources>();
    tcv::packaging::Exporter exporter{shared_store, resources};

    uuids::uuid stored_resource = uuids::random_uuid();
    uuids::uuid missing_resource = uuids::random_uuid();
    fs::path temp = dir / "tmp";
    fs::path out = dir / "out";

    void SetUp() override
    {
        StoreFixture::SetUp();
        tcv::temp_folder_override = temp;
        fs::create_directories(temp);
        fs::create_directories(out);

        resources->set_path(dir / "resources");
        ASSERT_TRUE(resources->load());
        testsupport::write_file(dir / "sound.wav", "RIFF sound");
        ASSERT_TRUE(resources->add_file(stored_resource, dir / "sound.wav"));

        auto &p1 = page(this->p1);
        auto &multi = p1.Controllers.at(tcv::Controller::Keypad).Actions.at({0, 0});
        multi.Resources = {{"sound", stored_resource}, {"gone", missing_resource}};
        multi.Plugin = tcv::dom::ActionOrigin{"com.example.plugin", "Example", "1.0"};
        auto &a2 = page(f2).Controllers.at(tcv::Controller::Keypad).Actions.at({1, 1});
        a2.Plugin = tcv::dom::ActionOrigin{"com.example.other", "Other", "2.0"};

        auto &u = umbrella(u1);
        u.ReadOnly = true;
        u.PreconfiguredName = "Preset";
        u.InstalledByPluginUUID = "com.example.plugin";
        write_all();
        ASSERT_TRUE(source.set_profiles_folder(store.root_folder));
        ASSERT_TRUE(source.load_all());
        ASSERT_TRUE(source.find_umbrella_record(u1) && source.find_umbrella_record(u2));
        logs.take();
    }

    void TearDown() override { tcv::temp_folder_override.clear(); }

    static std::string upper(const uuids::uuid &u) { return uuids::to_upper_string(u); }
};

TEST_F(ProfileExporter, ProfileBundleHoldsProfilesResourcesAndPackageDescription)
{
    const fs::path target = out / "export.tactivaProfile";
    const json settings = {{"Brightness", 40}};
    ASSERT_TRUE(tcv::packaging::Exporter::pack(source, *resources, "D1", settings, {u1}, target));

    const ArchiveView view = view_archive(target);
    EXPECT_EQ(view.unzip_exit, 0);

    const std::string profile = "Profiles/" + upper(u1) + ".taProfile/";
    EXPECT_TRUE(view.has("package.json"));
    EXPECT_TRUE(view.has(profile + "manifest.json"));
    for (const auto &p : {p1, p2, pd})
        EXPECT_TRUE(view.has_suffix("/" + upper(p) + "/manifest.json")) << uuids::to_string(p);
    for (const char *image : {"icon.png", "background.png", "c1.png", "a2.png", "dial.png"})
        EXPECT_TRUE(view.has_suffix(std::string("/Images/") + image)) << image;
    EXPECT_TRUE(view.has("Resources/manifest.json"));
    EXPECT_TRUE(view.has("Resources/" + uuids::to_string(stored_resource) + "/sound.wav"));
    for (const auto &name : view.names) {
        EXPECT_TRUE(name.starts_with("Profiles/" + upper(u1) + ".taProfile") || name.starts_with("Resources/") ||
                    name == "package.json" || name == "Profiles/")
            << name;
        EXPECT_EQ(name.find(uuids::to_string(missing_resource)), std::string::npos) << name;
    }
    EXPECT_TRUE(logs.has(1, "packaging",
                         "Resources: required resource not found " + uuids::to_string(missing_resource)));

    const json &package = view.package;
    EXPECT_EQ(package["FormatVersion"], 1);
    EXPECT_EQ(package["OSType"], "macOS");
    EXPECT_EQ(package["DeviceModel"], "31VLS4401");
    EXPECT_EQ(package["DeviceSettings"], settings);
    EXPECT_FALSE(package["AppVersion"].get<std::string>().empty());
    const auto plugins = package["RequiredPlugins"].get<std::set<std::string>>();
    EXPECT_EQ(plugins, (std::set<std::string>{"com.example.plugin", "com.example.other"}));

    const json &manifest = view.manifests.at(profile + "manifest.json");
    EXPECT_NE(manifest["Device"]["UUID"], "D1");
    EXPECT_TRUE(uuids::uuid::from_string(manifest["Device"]["UUID"].get<std::string>()).has_value());
    EXPECT_EQ(manifest["Pages"]["Current"], uuids::to_string(uuids::uuid{}));
    for (const char *key : {"ReadOnly", "PreconfiguredName", "InstalledByPluginUUID"})
        EXPECT_FALSE(manifest.contains(key)) << key;

    // The live store is only read.
    const json live = json::parse(testsupport::read_file(umbrella_folder(u1) / "manifest.json"));
    EXPECT_EQ(live["Device"]["UUID"], "D1");
    EXPECT_EQ(live["Pages"]["Current"], uuids::to_string(p1));
    EXPECT_EQ(live["ReadOnly"], true);
    EXPECT_TRUE(is_empty_folder(temp));
}

TEST_F(ProfileExporter, PackageDescriptionIsCompactWithSortedKeys)
{
    tcv::packaging::PackageInfo info;
    info.format_version = 1;
    info.app_version = "7.1.0";
    info.os_type = "macOS";
    info.os_version = "6.1.0";
    info.device_model = "Fake/Storage";
    info.required_plugins = {"com.example.plugin"};
    const fs::path file = out / "package.json";
    testsupport::write_file(file, std::string(500, 'x')); // longer than the description
    ASSERT_TRUE(tcv::packaging::Exporter::write_package_json(file, info));
    EXPECT_EQ(testsupport::read_file(file),
              R"({"AppVersion":"7.1.0","DeviceModel":"Fake/Storage","DeviceSettings":null,"FormatVersion":1,)"
              R"("OSType":"macOS","OSVersion":"6.1.0","RequiredPlugins":["com.example.plugin"]})");

    EXPECT_FALSE(tcv::packaging::Exporter::write_package_json(out / "missing" / "package.json", info));
}

TEST_F(ProfileExporter, ProfilesOfOneDeviceShareOneNewDeviceUuidPerExport)
{
    const uuids::uuid u3 = source.create_new_umbrella("D1", true);
    ASSERT_FALSE(u3.is_nil());

    std::set<std::string> device_uuids;
    for (const char *name : {"first.tactivaProfile", "second.tactivaProfile"}) {
        const fs::path target = out / name;
        ASSERT_TRUE(tcv::packaging::Exporter::pack(source, *resources, "D1", nullptr, {u1, u3}, target));
        const ArchiveView view = view_archive(target);
        ASSERT_EQ(view.manifests.size(), 2u);
        std::set<std::string> in_bundle;
        for (const auto &[entry, manifest] : view.manifests.items()) {
            in_bundle.insert(manifest["Device"]["UUID"].get<std::string>());
            EXPECT_EQ(manifest["Pages"]["Current"], uuids::to_string(uuids::uuid{}));
        }
        ASSERT_EQ(in_bundle.size(), 1u);
        EXPECT_NE(*in_bundle.begin(), "D1");
        EXPECT_TRUE(view.package["DeviceSettings"].is_null());
        device_uuids.insert(*in_bundle.begin());
    }
    EXPECT_EQ(device_uuids.size(), 2u);
}

TEST_F(ProfileExporter, FailedExportLeavesTargetAsItWasAndRemovesItsTemporaryFolder)
{
    struct Case {
        const char *name;
        std::string device;
        std::vector<uuids::uuid> umbrellas;
        fs::path target;
        const char *logged;
    };
    const Case cases[] = {
        {"profile of another device", "D1", {u1, u2}, out / "a.tactivaProfile", "Profiles: umbrella not found"},
        {"unknown profile", "D1", {uuids::random_uuid()}, out / "b.tactivaProfile", "Profiles: umbrella not found"},
        {"target folder missing", "D1", {u1}, out / "missing" / "c.tactivaProfile", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool existed = fs::exists(c.target.parent_path());
        if (existed)
            testsupport::write_file(c.target, "previous content");
        logs.take();
        EXPECT_FALSE(tcv::packaging::Exporter::pack(source, *resources, c.device, nullptr, c.umbrellas, c.target));
        if (c.logged) {
            EXPECT_TRUE(logs.has(0, "packaging", c.logged));
        }
        if (existed) {
            EXPECT_EQ(testsupport::read_file(c.target), "previous content");
        } else {
            EXPECT_FALSE(fs::exists(c.target.parent_path()));
        }
        EXPECT_TRUE(is_empty_folder(temp));
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), existed ? 1 : 0);
        fs::remove(c.target);
    }
}

TEST_F(ProfileExporter, ReplacesAnExistingTargetFromAnotherFileSystem)
{
    const testsupport::OtherFileSystemDir other;
    if (other.path().empty())
        GTEST_SKIP() << "no second file system for the temporary folder";
    const fs::path foreign_temp = other.path() / "tmp";
    tcv::temp_folder_override = foreign_temp;

    const fs::path target = out / "export.tactivaProfile";
    testsupport::write_file(target, "previous content");
    const bool packed = tcv::packaging::Exporter::pack(source, *resources, "D1", nullptr, {u1}, target);
    const bool temp_empty = is_empty_folder(foreign_temp);
    fs::remove_all(foreign_temp);

    ASSERT_TRUE(packed);
    EXPECT_TRUE(temp_empty);
    EXPECT_TRUE(view_archive(target).has("package.json"));
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1); // no partial copy
}

TEST_F(ProfileExporter, SingleActionFileLaysActionsOutPerControllerKind)
{
    const fs::path target = out / "actions.tactivaAction";
    const std::vector<tcv::Address> addresses = {
        address("D1", p1, tcv::Controller::Keypad, 0, 0),  // container with children and an image
        address("D1", p2, tcv::Controller::Encoder, 0, 0), // dial with an icon
        address("D1", p1, tcv::Controller::Keypad, 4, 2),  // no action: skipped
        address("D1", p1, tcv::Controller::Keypad, 1, 0),  // folder action with nested folders
        address("D1", f2, tcv::Controller::Keypad, 1, 1),  // action on a folder page
    };
    ASSERT_TRUE(exporter.pack_actions(addresses, target));
    EXPECT_TRUE(is_empty_folder(temp));

    const ArchiveView view = view_archive(target);
    EXPECT_EQ(view.unzip_exit, 0);
    ASSERT_EQ(view.manifests.size(), 1u);
    EXPECT_EQ(view.package["DeviceModel"], "Fake/Storage");
    EXPECT_TRUE(view.package.contains("DeviceSettings"));
    EXPECT_TRUE(view.package["DeviceSettings"].is_null());
    EXPECT_TRUE(view.has("Resources/" + uuids::to_string(stored_resource) + "/sound.wav"));

    const fs::path unpacked = dir / "unpacked";
    extract_archive_with_python(target, unpacked);
    tcv::profiles::Storage reader(storetest::test_factory(), no_origins());
    ASSERT_TRUE(reader.set_profiles_folder(unpacked / "Profiles"));
    ASSERT_TRUE(reader.load_all());
    const auto umbrellas = reader.find_umbrellas([](const tcv::dom::Umbrella &) { return true; }, "");
    ASSERT_EQ(umbrellas.size(), 1u);
    const auto &record = *reader.find_umbrella_record(umbrellas.front());
    EXPECT_EQ(record.Device.Model, "Fake/Storage");
    ASSERT_FALSE(record.Pages.Pages.empty());
    const auto &placed = record.Pages.profiles.at(record.Pages.Pages.front());

    const auto &keys = placed.Controllers.at(tcv::Controller::Keypad).Actions;
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys.at({0, 0}).UUID, "com.example.multi");
    EXPECT_EQ(keys.at({1, 0}).UUID, storetest::folder_type);
    EXPECT_EQ(keys.at({2, 0}).UUID, "com.example.a2");
    const auto &dials = placed.Controllers.at(tcv::Controller::Encoder).Actions;
    ASSERT_EQ(dials.size(), 1u);
    EXPECT_EQ(dials.at({0, 0}).UUID, "com.example.dial");

    // Containers keep their children, folders their pages, and images travel inside the file.
    const auto &multi = keys.at({0, 0});
    ASSERT_EQ(multi.Actions.size(), 2u);
    ASSERT_EQ(multi.Actions[1].Actions.size(), 1u);
    const fs::path c1_image = multi.Actions[1].States.at(0).Image;
    EXPECT_TRUE(c1_image.string().starts_with(unpacked.string())) << c1_image;
    EXPECT_EQ(testsupport::read_file(c1_image), "PNG c1.png");
    const fs::path dial_icon = dials.at({0, 0}).Encoder.value().Icon;
    EXPECT_EQ(testsupport::read_file(dial_icon), "PNG dial.png");

    const auto folder = reader.locate_page(tcv::folder_profile_uuid(keys.at({1, 0})));
    ASSERT_TRUE(folder);
    const auto &nested = folder.page->Controllers.at(tcv::Controller::Keypad).Actions.at({0, 1});
    const auto inner = reader.locate_page(tcv::folder_profile_uuid(nested));
    ASSERT_TRUE(inner);
    const auto &a2 = inner.page->Controllers.at(tcv::Controller::Keypad).Actions.at({1, 1});
    EXPECT_EQ(testsupport::read_file(a2.States.at(0).Image), "PNG a2.png");
}

// A store whose manifests name images outside it (a restored backup or a hand edit can) exports
// without them: neither a bundle nor a single-action file carries a byte of such a file, the
// store's own images still go, and each skipped image is logged.
TEST_F(ProfileExporter, ImagesOutsideTheStoreAreNotExported)
{
    const fs::path secret = dir / "secret" / "secret.png";
    testsupport::write_file(secret, "TOP SECRET");
    const fs::path climbing = dir / "secret" / "climb.png";
    testsupport::write_file(climbing, "TOP SECRET climb");
    auto &p1_page = page(p1);
    auto &multi = p1_page.Controllers.at(tcv::Controller::Keypad).Actions.at({0, 0});
    multi.States.at(0).Image = secret.string();
    multi.Actions[0].States.at(0).Image = (p1_page.folder / ".." / ".." / ".." / ".." / "secret" / "climb.png").string();
    write_all();
    source.unload_all();
    ASSERT_TRUE(source.load_all());
    logs.take();

    const fs::path bundle = out / "bundle.tactivaProfile";
    const fs::path actions = out / "actions.tactivaAction";
    ASSERT_TRUE(tcv::packaging::Exporter::pack(source, *resources, "D1", json::object(), {u1}, bundle));
    ASSERT_TRUE(exporter.pack_actions({address("D1", p1, tcv::Controller::Keypad, 0, 0)}, actions));

    for (const fs::path &archive : {bundle, actions}) {
        SCOPED_TRACE(archive.filename().string());
        const fs::path unpacked = dir / ("unpacked-" + archive.filename().string());
        extract_archive_with_python(archive, unpacked);
        bool own_image = false;
        for (const auto &entry : fs::recursive_directory_iterator(unpacked)) {
            if (!entry.is_regular_file())
                continue;
            const std::string content = testsupport::read_file(entry.path());
            EXPECT_EQ(content.find("TOP SECRET"), std::string::npos) << entry.path();
            own_image = own_image || content == "PNG c1.png";
        }
        EXPECT_TRUE(own_image);
    }
    bool logged = false;
    for (const auto &e : logs.take())
        logged = logged || (e.level == 1 && e.message.find(secret.filename().string()) != std::string::npos);
    EXPECT_TRUE(logged);
    EXPECT_TRUE(is_empty_folder(temp));
}

TEST_F(ProfileExporter, SingleActionExportWithoutAnyActionFails)
{
    const fs::path target = out / "none.tactivaAction";
    EXPECT_FALSE(exporter.pack_actions({address("D1", p1, tcv::Controller::Keypad, 4, 2),
                                        address("D1", uuids::random_uuid(), tcv::Controller::Keypad, 0, 0)},
                                       target));
    EXPECT_TRUE(logs.has(0, "packaging", "unexpected stash preparation error"));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(is_empty_folder(temp));
}

TEST_F(ProfileExporter, SingleActionExportWithNoActionPlacedFails)
{
    // A folder action whose page is gone cannot be placed: the file would hold no action at all.
    source.locate_page(p1).page->Controllers.at(tcv::Controller::Keypad).Actions[{3, 0}] =
        storetest::folder_action(uuids::random_uuid());
    const fs::path target = out / "empty.tactivaAction";
    EXPECT_FALSE(exporter.pack_actions({address("D1", p1, tcv::Controller::Keypad, 3, 0)}, target));
    EXPECT_TRUE(logs.has(0, "packaging", "no action could be placed for export"));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(is_empty_folder(temp));
}

TEST_F(ProfileExporter, BackupHoldsTheWholeProfilesAndResourcesFolders)
{
    const fs::path target = out / "Tactiva.tactivaProfilesBackup";
    ASSERT_TRUE(tcv::packaging::backup_profiles(exporter, target));
    const ArchiveView view = view_archive(target);
    EXPECT_EQ(view.unzip_exit, 0);
    EXPECT_FALSE(view.has("package.json"));
    for (const auto &u : {u1, u2}) {
        const json &manifest = view.manifests.at("Profiles/" + upper(u) + ".taProfile/manifest.json");
        EXPECT_EQ(manifest["Device"]["UUID"], u == u1 ? "D1" : "D2"); // unpatched
    }
    EXPECT_TRUE(view.has("Resources/manifest.json"));
    EXPECT_TRUE(view.has("Resources/" + uuids::to_string(stored_resource) + "/sound.wav"));
    EXPECT_TRUE(is_empty_folder(temp));

    EXPECT_FALSE(tcv::packaging::backup_profiles(exporter, out / "missing" / "backup.tactivaProfilesBackup"));
    EXPECT_TRUE(is_empty_folder(temp));
}

} // namespace
