#include "core/model/dom/profile_manifest_json.h"
#include "core/model/packaging/formats.h"
#include "core/model/packaging/package_info.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using nlohmann::json;
using tcv::packaging::bundle_type;
using tcv::packaging::PackageInfo;

namespace {

PackageInfo sample_info()
{
    PackageInfo info;
    info.format_version = 1;
    info.app_version = "6.4.0";
    info.os_type = "macOS";
    info.os_version = "13.2.1";
    info.device_model = "20GBA9901";
    info.device_settings = nullptr;
    info.required_plugins = {"com.example.clock", "com.example.obs"};
    return info;
}

constexpr const char sample_text[] =
    R"({"AppVersion":"6.4.0","DeviceModel":"20GBA9901","DeviceSettings":null,"FormatVersion":1,)"
    R"("OSType":"macOS","OSVersion":"13.2.1","RequiredPlugins":["com.example.clock","com.example.obs"]})";

} // namespace

TEST(BundleFormatsPackageInfo, WritesCompactSortedBytes)
{
    EXPECT_EQ(tcv::packaging::package_info_text(sample_info()), sample_text);

    // Python's own writer with sorted keys and no spaces produces the same bytes.
    auto python = testsupport::run_python(
        "import json, sys\n"
        "d = {'RequiredPlugins': ['com.example.clock', 'com.example.obs'], 'OSVersion': '13.2.1',\n"
        "     'OSType': 'macOS', 'FormatVersion': 1, 'DeviceSettings': None,\n"
        "     'DeviceModel': '20GBA9901', 'AppVersion': '6.4.0'}\n"
        "sys.stdout.write(json.dumps(d, sort_keys=True, separators=(',', ':')))\n");
    ASSERT_EQ(python.exit_code, 0) << python.err;
    EXPECT_EQ(python.out, sample_text);
}

TEST(BundleFormatsPackageInfo, RoundTripsEveryField)
{
    PackageInfo info = sample_info();
    info.device_settings = json{{"Brightness", 40}, {"Nested", {1, "two", nullptr}}};
    const auto back = tcv::packaging::parse_package_info(tcv::packaging::package_info_text(info));
    EXPECT_EQ(back.format_version, 1u);
    EXPECT_EQ(back.app_version, "6.4.0");
    EXPECT_EQ(back.os_type, "macOS");
    EXPECT_EQ(back.os_version, "13.2.1");
    EXPECT_EQ(back.device_model, "20GBA9901");
    EXPECT_EQ(back.device_settings, info.device_settings);
    EXPECT_EQ(back.required_plugins, info.required_plugins);
}

TEST(BundleFormatsPackageInfo, ReadsEachKeyOnItsOwn)
{
    struct Case {
        const char *text;
        std::uint32_t format_version;
        std::string device_model;
        json device_settings;
        std::vector<std::string> plugins;
    };
    const std::vector<Case> cases = {
        {R"({})", 0, "", nullptr, {}},
        {R"([1, 2])", 0, "", nullptr, {}},
        {R"("text")", 0, "", nullptr, {}},
        {R"({"FormatVersion":1,"RequiredPlugins":7,"DeviceModel":"M"})", 1, "M", nullptr, {}},
        {R"({"FormatVersion":1,"RequiredPlugins":["a",3,"b"],"DeviceModel":"M"})", 1, "M", nullptr, {}},
        {R"({"FormatVersion":1,"RequiredPlugins":["a","b"],"DeviceModel":5})", 1, "", nullptr, {"a", "b"}},
        {R"({"FormatVersion":"1","DeviceSettings":{"k":[1,2]}})", 0, "", json{{"k", {1, 2}}}, {}},
        {R"({"FormatVersion":2,"DeviceSettings":"plain"})", 2, "", "plain", {}},
        {R"({"FormatVersion":1.0,"DeviceSettings":false})", 1, "", false, {}},
        // Values that are no version number must not pass for one.
        {R"({"FormatVersion":-1})", 0, "", nullptr, {}},
        {R"({"FormatVersion":1.5})", 0, "", nullptr, {}},
        {R"({"FormatVersion":4294967297})", 0, "", nullptr, {}},
        {R"({"FormatVersion":4294967295})", 4294967295u, "", nullptr, {}},
        {R"({"FormatVersion":null})", 0, "", nullptr, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto info = tcv::packaging::parse_package_info(c.text);
        EXPECT_EQ(info.format_version, c.format_version);
        EXPECT_EQ(info.device_model, c.device_model);
        EXPECT_EQ(info.device_settings, c.device_settings);
        EXPECT_EQ(info.required_plugins, c.plugins);
        EXPECT_EQ(info.app_version, "");
    }
}

TEST(BundleFormatsPackageInfo, TextThatIsNotJsonIsUnreadable)
{
    for (const char *text : {"", "{\"FormatVersion\":1", "FormatVersion=1", "{\"a\":1} trailing"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(tcv::packaging::parse_package_info(text), json::parse_error);
    }
}

TEST(BundleFormatsClassification, FormatVersionDecidesTheType)
{
    const std::vector<std::pair<std::uint32_t, bundle_type>> cases = {
        {0, bundle_type::invalid},
        {1, bundle_type::version1},
        {2, bundle_type::unsupported},
        {4294967295u, bundle_type::unsupported},
    };
    for (const auto &[version, type] : cases) {
        PackageInfo info;
        info.format_version = version;
        EXPECT_EQ(tcv::packaging::bundle_type_for(info), type) << version;
    }
}

TEST(BundleFormatsClassification, ProfileManifestEntriesIgnoreLetterCase)
{
    const std::vector<std::pair<const char *, bool>> cases = {
        {"ABC.taProfile/manifest.json", true},
        {"deep/er/ABC.TAPROFILE/MANIFEST.JSON", true},
        {"Profiles/X.taProfile/Profiles/Y.taProfile/manifest.json", true},
        {".taProfile/manifest.json", true},
        {"ABC.taProfile/Profiles/PAGE/manifest.json", false},
        {"ABC.taProfile/manifest.json.bak", false},
        {"ABC.taPlugin/manifest.json", false},
        {"manifest.json", false},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(tcv::packaging::is_profile_manifest_entry(name), expected) << name;
}

TEST(BundleFormatsManifestPatch, ProfilesOfOneDeviceShareOneNewDeviceId)
{
    auto profile = [](const std::string &device) {
        tcv::dom::Umbrella umbrella;
        umbrella.Name = "P";
        umbrella.Device = {"20GBA9901", device};
        umbrella.Pages.Current = *uuids::uuid::from_string("11111111-2222-4333-8444-555555555501");
        umbrella.ReadOnly = true;
        umbrella.InstalledByPluginUUID = "com.example.plugin";
        umbrella.PreconfiguredName = "Streaming";
        umbrella.AppIdentifier = "com.example.app";
        return umbrella;
    };
    tcv::packaging::device_id_map ids;
    auto a = profile("@(2)[4057/128/AL12]");
    auto b = profile("@(2)[4057/128/AL12]");
    auto c = profile("@(2)[4057/99/OTHER]");
    for (auto *u : {&a, &b, &c})
        tcv::packaging::patch_umbrella_for_bundle(*u, ids);

    const auto new_id = uuids::uuid::from_string(a.Device.UUID);
    ASSERT_TRUE(new_id);
    EXPECT_EQ(a.Device.UUID, uuids::to_string(*new_id)); // lower-case text
    EXPECT_EQ(b.Device.UUID, a.Device.UUID);
    EXPECT_NE(c.Device.UUID, a.Device.UUID);
    EXPECT_EQ(a.Device.Model, "20GBA9901");

    // Another bundle of the same profiles gets another id.
    tcv::packaging::device_id_map second;
    auto again = profile("@(2)[4057/128/AL12]");
    tcv::packaging::patch_umbrella_for_bundle(again, second);
    EXPECT_NE(again.Device.UUID, a.Device.UUID);

    json written;
    tcv::dom::to_json(written, a);
    EXPECT_EQ(written["Pages"]["Current"], "00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(written.contains("ReadOnly"));
    EXPECT_FALSE(written.contains("InstalledByPluginUUID"));
    EXPECT_FALSE(written.contains("PreconfiguredName"));
    EXPECT_EQ(written["AppIdentifier"], "com.example.app");
    EXPECT_EQ(written["Name"], "P");
}
