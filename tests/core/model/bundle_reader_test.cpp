#include "core/model/dom/bundle_reader.h"
#include "core/model/dom/profile_folder.h"
#include "core/model/dom/resource_paths.h"
#include "import_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;
using tcv::packaging::bundle_reader;
using tcv::packaging::bundle_type;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// One archive member as Python's zipfile is told to write it.
struct Member {
    std::string name;
    std::string data;
    enum Kind { file, directory, symlink } kind = file;
};

// Writes the members, in order, with Python's zipfile (deflated), an independent zip writer.
void make_zip(const fs::path &archive, const std::vector<Member> &members)
{
    json listed = json::array();
    for (const auto &m : members)
        listed.push_back({m.name, m.data, static_cast<int>(m.kind)});
    const fs::path members_file = archive.string() + ".members.json";
    write_file(members_file, listed.dump());
    const auto result = testsupport::run_python(
        "import json, sys, zipfile\n"
        "members = json.load(open(sys.argv[2]))\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for name, data, kind in members:\n"
        "        info = zipfile.ZipInfo(name)\n"
        "        info.compress_type = zipfile.ZIP_DEFLATED\n"
        "        if kind == 1:\n"
        "            info.external_attr = (0o40755 << 16) | 0x10\n"
        "        elif kind == 2:\n"
        "            info.external_attr = 0o120777 << 16\n"
        "        else:\n"
        "            info.external_attr = 0o100644 << 16\n"
        "        z.writestr(info, data)\n",
        {archive.string(), members_file.string()});
    fs::remove(members_file);
    ASSERT_EQ(result.exit_code, 0) << result.err;
}

// Every file and folder below root, relative and with "/" separators.
std::set<std::string> listing(const fs::path &root)
{
    std::set<std::string> out;
    if (!fs::exists(root))
        return out;
    for (const auto &entry : fs::recursive_directory_iterator(root))
        out.insert(fs::relative(entry.path(), root).generic_string() + (entry.is_directory() ? "/" : ""));
    return out;
}

std::string package(int version)
{
    return json{{"FormatVersion", version}, {"DeviceModel", "20GBA9901"}, {"AppVersion", "6.4.0"},
                {"RequiredPlugins", {"com.example.clock"}}}
        .dump();
}

std::string profile_manifest(const std::string &name)
{
    return json{{"Version", "3.0"}, {"Name", name}, {"Device", {{"Model", "20GBA9901"}, {"UUID", "DEV"}}}}.dump();
}

const uuids::uuid p1 = *uuids::uuid::from_string("0a1b2c3d-0000-4000-8000-000000000001");
const uuids::uuid p2 = *uuids::uuid::from_string("0a1b2c3d-0000-4000-8000-000000000002");
const uuids::uuid r1 = *uuids::uuid::from_string("5e5e5e5e-0000-4000-8000-0000000000a1");
const uuids::uuid r2 = *uuids::uuid::from_string("5e5e5e5e-0000-4000-8000-0000000000a2");

std::string folder_of(const uuids::uuid &id)
{
    return "Profiles/" + uuids::to_upper_string(id) + ".taProfile/";
}

// A format-1 bundle with two profiles (one page each, one image) and two resources.
std::vector<Member> version1_members()
{
    const std::string page = "Profiles/AAAAAAAA-0000-4000-8000-000000000001/";
    return {
        {"package.json", package(1)},
        {"Profiles/", "", Member::directory},
        {folder_of(p1) + "manifest.json", profile_manifest("Studio")},
        {folder_of(p1) + page + "manifest.json", R"({"Controllers":[]})"},
        {folder_of(p1) + page + "Images/key.png", "png1"},
        {folder_of(p2) + "manifest.json", profile_manifest("Games")},
        {folder_of(p2) + page + "manifest.json", R"({"Controllers":[]})"},
        {"Resources/manifest.json", R"({"Version":1})"},
        {"Resources/" + uuids::to_string(r1) + "/clip.wav", "wav"},
        {"Resources/" + uuids::to_string(r2) + "/doc.txt", "txt"},
    };
}

class BundleReader : public ::testing::Test {
protected:
    fs::path bundle(const std::vector<Member> &members, const std::string &name = "b.tactivaProfile")
    {
        const fs::path path = tmp / name;
        make_zip(path, members);
        return path;
    }

    TempDir tmp;
};

} // namespace

TEST_F(BundleReader, ClassifiesBundles)
{
    struct Case {
        const char *what;
        std::vector<Member> members;
        bundle_type type;
    };
    const std::string manifest = folder_of(p1) + "manifest.json";
    const std::vector<Case> cases = {
        {"format 1", {{"package.json", package(1)}, {manifest, profile_manifest("A")}}, bundle_type::version1},
        {"description name in capitals", {{"PACKAGE.JSON", package(1)}}, bundle_type::version1},
        {"format 2", {{"package.json", package(2)}, {manifest, profile_manifest("A")}}, bundle_type::unsupported},
        {"format 0 with profiles", {{"package.json", package(0)}, {manifest, profile_manifest("A")}}, bundle_type::invalid},
        {"no format version", {{"package.json", R"({"DeviceModel":"M"})"}, {manifest, "{}"}}, bundle_type::invalid},
        {"malformed description, profiles", {{"package.json", "{not json"}, {manifest, "{}"}}, bundle_type::legacy},
        {"no description, deep profile in capitals", {{"x/Y/ABC.TAPROFILE/MANIFEST.JSON", "{}"}}, bundle_type::legacy},
        {"no description, nothing known", {{"readme.txt", "hi"}, {"a/manifest.json", "{}"}}, bundle_type::invalid},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        bundle_reader reader(bundle(c.members, "case" + std::to_string(n++) + ".zip"));
        EXPECT_EQ(reader.type(), c.type);
    }
}

TEST_F(BundleReader, ReadsTheDescriptionAndProfilesOfAPythonMadeBundle)
{
    bundle_reader reader(bundle(version1_members()));
    ASSERT_EQ(reader.type(), bundle_type::version1);

    const auto info = reader.package_description();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->format_version, 1u);
    EXPECT_EQ(info->device_model, "20GBA9901");
    EXPECT_EQ(info->app_version, "6.4.0");
    EXPECT_EQ(info->required_plugins, std::vector<std::string>{"com.example.clock"});
    EXPECT_TRUE(info->device_settings.is_null());

    const auto profiles = reader.load_profiles();
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0].uuid, p1);
    EXPECT_EQ(profiles[0].name, "Studio");
    EXPECT_EQ(profiles[1].uuid, p2);
    EXPECT_EQ(profiles[1].name, "Games");
}

TEST_F(BundleReader, UnreadableProfileManifestsAreSkipped)
{
    bundle_reader reader(bundle({
        {"Custom.taProfile/manifest.json", profile_manifest("Not a uuid folder")},
        {folder_of(p1) + "manifest.json", "{broken"},
        {folder_of(r1) + "manifest.json", "[\"not an object\"]"},
        {"nested/" + uuids::to_string(p2) + ".taprofile/manifest.json", profile_manifest("Nested")},
    }));
    EXPECT_EQ(reader.type(), bundle_type::legacy);
    const auto profiles = reader.load_profiles();
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0].uuid, p2);
    EXPECT_EQ(profiles[0].name, "Nested");
}

TEST_F(BundleReader, DescriptionThatIsNotJsonIsLoggedAndIgnored)
{
    bundle_reader reader(bundle({{"package.json", "{\"FormatVersion\": 1,"}}));
    importtest::Records log;
    EXPECT_FALSE(reader.package_description());
    const auto errors = log.messages("error", "reading expected package info from bundle failed: ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with(
        "reading expected package info from bundle failed: deserialization failed: [json.exception.parse_error"))
        << errors[0];
    EXPECT_EQ(reader.type(), bundle_type::invalid);

    // Without the entry there is nothing to report.
    bundle_reader plain(bundle({{"other.json", "{}"}}, "plain.zip"));
    importtest::Records quiet;
    EXPECT_FALSE(plain.package_description());
    EXPECT_TRUE(quiet.messages("error").empty());
}

TEST_F(BundleReader, UnpacksManifestsOnly)
{
    bundle_reader reader(bundle(version1_members()));
    const fs::path target = tmp / "staging";
    ASSERT_TRUE(reader.unpack_manifests(target, {}));
    const std::string page = "Profiles/AAAAAAAA-0000-4000-8000-000000000001/";
    std::set<std::string> files;
    for (const auto &name : listing(target))
        if (!name.ends_with("/"))
            files.insert(name);
    EXPECT_EQ(files, (std::set<std::string>{
                         folder_of(p1) + "manifest.json",
                         folder_of(p1) + page + "manifest.json",
                         folder_of(p2) + "manifest.json",
                         folder_of(p2) + page + "manifest.json",
                         "Resources/manifest.json",
                     }));
}

TEST_F(BundleReader, UnpacksChosenProfilesAndResources)
{
    bundle_reader reader(bundle(version1_members()));

    // A uuid the bundle lacks selects nothing and is no failure.
    const fs::path one = tmp / "one";
    ASSERT_TRUE(reader.unpack_profiles(one, {r1, p2}, {}));
    EXPECT_EQ(listing(one / "Profiles"), (std::set<std::string>{
                                             uuids::to_upper_string(p2) + ".taProfile/",
                                             uuids::to_upper_string(p2) + ".taProfile/manifest.json",
                                             uuids::to_upper_string(p2) + ".taProfile/Profiles/",
                                             uuids::to_upper_string(p2) + ".taProfile/Profiles/AAAAAAAA-0000-4000-8000-000000000001/",
                                             uuids::to_upper_string(p2) + ".taProfile/Profiles/AAAAAAAA-0000-4000-8000-000000000001/manifest.json",
                                         }));
    EXPECT_FALSE(fs::exists(one / "Resources"));
    EXPECT_FALSE(fs::exists(one / "package.json"));

    const fs::path all = tmp / "all";
    ASSERT_TRUE(reader.unpack_profiles(all, {}, {}));
    EXPECT_TRUE(fs::exists(all / folder_of(p1) / "Profiles/AAAAAAAA-0000-4000-8000-000000000001/Images/key.png"));
    EXPECT_TRUE(fs::exists(all / folder_of(p2) / "manifest.json"));
    EXPECT_FALSE(fs::exists(all / "Resources"));

    const fs::path some = tmp / "some";
    ASSERT_TRUE(reader.unpack_resources(some, {r2}, {}));
    EXPECT_EQ(listing(some), (std::set<std::string>{"Resources/", "Resources/manifest.json",
                                                    "Resources/" + uuids::to_string(r2) + "/",
                                                    "Resources/" + uuids::to_string(r2) + "/doc.txt"}));

    const fs::path every = tmp / "every";
    ASSERT_TRUE(reader.unpack_resources(every, {}, {}));
    EXPECT_EQ(read_file(every / "Resources" / uuids::to_string(r1) / "clip.wav"), "wav");
    EXPECT_EQ(read_file(every / "Resources" / uuids::to_string(r2) / "doc.txt"), "txt");
    EXPECT_FALSE(fs::exists(every / "Profiles"));
}

TEST_F(BundleReader, UnpackedProfileReadsAsOutsideContent)
{
    // A real profile folder, zipped by Python under the bundle layout.
    TempDir source;
    const fs::path profile = importtest::write_sample(source.path(), importtest::Format::v30);
    std::vector<Member> members = {{"package.json", package(1)}};
    for (const auto &entry : fs::recursive_directory_iterator(profile))
        if (entry.is_regular_file())
            members.push_back({"Profiles/" + fs::relative(entry.path(), source.path()).generic_string(),
                               read_file(entry.path())});
    bundle_reader reader(bundle(members));
    const auto profiles = reader.load_profiles();
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0].uuid, importtest::Sample::profile);
    EXPECT_EQ(profiles[0].name, "Studio");

    const fs::path target = tmp / "staging";
    ASSERT_TRUE(reader.unpack_profiles(target, {importtest::Sample::profile}, {}));
    const auto umbrella = tcv::import_umbrella(target / "Profiles" / profile.filename(), tcv::dom::ContentOrigin::outside);
    ASSERT_TRUE(umbrella);
    EXPECT_EQ(umbrella->Name, "Studio");
    EXPECT_EQ(umbrella->UUID, importtest::Sample::profile);
    EXPECT_TRUE(umbrella->Pages.profiles.contains(importtest::Sample::page1));
}

TEST_F(BundleReader, LegacyBundleLandsBelowProfiles)
{
    const std::string manifest = "Export/" + uuids::to_upper_string(p1) + ".taProfile/manifest.json";
    bundle_reader reader(bundle({
        {manifest, profile_manifest("Old")},
        {"Export/" + uuids::to_upper_string(p1) + ".taProfile/1,1/CustomImages/a.png", "png"},
        {"Export/notes.txt", "n"},
    }));
    ASSERT_EQ(reader.type(), bundle_type::legacy);
    EXPECT_FALSE(reader.package_description());

    const fs::path manifests = tmp / "m";
    ASSERT_TRUE(reader.unpack_manifests(manifests, {}));
    EXPECT_EQ(read_file(manifests / "Profiles" / manifest), profile_manifest("Old"));
    EXPECT_FALSE(fs::exists(manifests / "Profiles/Export/notes.txt"));

    const fs::path whole = tmp / "w";
    ASSERT_TRUE(reader.unpack_profiles(whole, {p2}, {}));
    EXPECT_TRUE(fs::exists(whole / "Profiles/Export/notes.txt"));
    EXPECT_TRUE(fs::exists(whole / "Profiles" / manifest));

    const fs::path resources = tmp / "r";
    EXPECT_TRUE(reader.unpack_resources(resources, {}, {}));
    EXPECT_FALSE(fs::exists(resources));
}

TEST_F(BundleReader, RefusedTypesExtractNothing)
{
    for (int version : {0, 2}) {
        SCOPED_TRACE(version);
        auto members = version1_members();
        members[0].data = package(version);
        bundle_reader reader(bundle(members, "v" + std::to_string(version) + ".zip"));
        const fs::path target = tmp / ("t" + std::to_string(version));
        EXPECT_FALSE(reader.unpack_manifests(target, {}));
        EXPECT_FALSE(reader.unpack_profiles(target, {}, {}));
        EXPECT_FALSE(reader.unpack_resources(target, {}, {}));
        EXPECT_FALSE(fs::exists(target));
    }
}

TEST_F(BundleReader, ArchivesThatDoNotOpenGiveNothingAndTouchNothing)
{
    // A real bundle cut in half loses its central directory.
    const fs::path whole = bundle(version1_members());
    const std::string bytes = read_file(whole);
    const fs::path truncated = tmp / "truncated.tactivaProfile";
    write_file(truncated, std::string_view(bytes).substr(0, bytes.size() / 2));
    const fs::path not_zip = tmp / "text.tactivaProfile";
    write_file(not_zip, "PK but not really a zip archive");

    for (const fs::path &path : {truncated, not_zip, tmp / "missing.tactivaProfile"}) {
        SCOPED_TRACE(path.filename().string());
        bundle_reader reader(path);
        EXPECT_EQ(reader.type(), bundle_type::invalid);
        EXPECT_FALSE(reader.package_description());
        EXPECT_TRUE(reader.load_profiles().empty());

        // A target that already holds something keeps it.
        const fs::path target = tmp / "existing";
        write_file(target / "keep.txt", "kept");
        EXPECT_FALSE(reader.unpack(target, "*", {}));
        EXPECT_FALSE(reader.unpack_manifests(target, {}));
        EXPECT_FALSE(reader.unpack_profiles(target, {}, {}));
        EXPECT_FALSE(reader.unpack_resources(target, {}, {}));
        EXPECT_EQ(listing(target), std::set<std::string>{"keep.txt"});
    }
}

TEST_F(BundleReader, DamagedEntryDataFailsTheExtractionAndLeavesNoTarget)
{
    // Flip bytes inside the compressed data of the image; the directory still reads.
    auto members = version1_members();
    members[4].data = std::string(4096, 'x');
    const fs::path path = bundle(members);
    std::string bytes = read_file(path);
    const auto at = bytes.find("Images/key.png");
    ASSERT_NE(at, std::string::npos);
    for (std::size_t i = at + 14; i < at + 30; ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    write_file(path, bytes);

    bundle_reader reader(path);
    ASSERT_EQ(reader.type(), bundle_type::version1);
    importtest::Records log;
    const fs::path target = tmp / "staging";
    EXPECT_FALSE(reader.unpack_profiles(target, {}, {}));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(log.messages("error", "unpacking bundle failed: ").empty());
}

TEST_F(BundleReader, EntriesClimbingOutAreRefused)
{
    const std::string folder = folder_of(p1);
    struct Case {
        const char *what;
        Member hostile;
        std::string pattern; // empty: the profile folders through unpack_profiles
    };
    const std::vector<Case> cases = {
        {"parent steps", {"Profiles/../../escaped.txt", "evil"}, ""},
        {"parent steps inside a profile", {folder + "../../../escaped.txt", "evil"}, ""},
        {"link to the outside", {folder + "Images", "../../../../", Member::symlink}, ""},
        {"absolute name", {(tmp / "escaped.txt").string(), "evil"}, "*"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto members = version1_members();
        members.insert(members.begin() + 3, c.hostile);
        if (c.hostile.kind == Member::symlink)
            members.insert(members.begin() + 4, {folder + "Images/escaped.txt", "evil"});
        const fs::path box = tmp / ("box" + std::to_string(n));
        fs::create_directories(box);
        bundle_reader reader(bundle(members, "hostile" + std::to_string(n++) + ".zip"));
        ASSERT_EQ(reader.type(), bundle_type::version1);
        importtest::Records log;

        const fs::path target = box / "a" / "b" / "staging";
        if (c.pattern.empty())
            EXPECT_FALSE(reader.unpack_profiles(target, {}, {}));
        else
            EXPECT_FALSE(reader.unpack(target, c.pattern, {}));
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(listing(box), (std::set<std::string>{"a/", "a/b/"}));
        EXPECT_FALSE(fs::exists(tmp / "escaped.txt"));
        const auto errors = log.messages("error", "unpacking bundle failed: ");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("outside the target folder"), std::string::npos) << errors[0];
    }
}

TEST_F(BundleReader, StopRequestedEndsTheUnpackingWithoutTarget)
{
    bundle_reader reader(bundle(version1_members()));
    const fs::path target = tmp / "staging";
    fs::create_directories(target);
    std::stop_source stop;
    stop.request_stop();
    importtest::Records log;
    EXPECT_FALSE(reader.unpack_profiles(target, {p1, p2}, stop.get_token()));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(log.messages("info", "unpacking bundle stopped: ").size(), 1u);
}
