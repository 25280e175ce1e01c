#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/dom/plugin.h"

using namespace tcv;
using dom::Platform;
using dom::plugin::pvt::plugin_from_manifest;
using nlohmann::json;

namespace {

const char *const manifest = R"({
  "UUID": "Com.Example.Counter",
  "SDKVersion": 2,
  "PrivateAPI": true,
  "Software": {"MinimumVersion": "6.4"},
  "Name": "Counter",
  "Version": "1.4.0",
  "Author": "Example Inc.",
  "Description": "Counts presses",
  "URL": "https://example.com",
  "Icon": "images\\plugin",
  "Category": "Tools",
  "CategoryIcon": "images/category",
  "OS": [
    {"Platform": "mac", "MinimumVersion": "13"},
    {"Platform": "mac", "MinimumVersion": "14"},
    {"Platform": "linux", "MinimumVersion": "6"},
    {"Platform": "windows", "MinimumVersion": "10"},
    42
  ],
  "CodePath": "bin/counter",
  "CodePathMac": "bin\\counter-mac",
  "ApplicationsToMonitor": {"mac": ["com.apple.Music", "com.spotify.client"], "windows": ["Spotify.exe"]},
  "Profiles": [{"Name": "Counter Deck", "DeviceType": 0, "ReadOnly": true, "DontAutoSwitchWhenInstalled": false}],
  "PropertyInspectorPath": "ui/settings.html",
  "UIVersion": 2,
  "DefaultWindowSize": [500, 650],
  "IconEditorPath": "ui/icons.html",
  "IconMenuItem": "Edit icon",
  "Nodejs": {"Version": "20", "Debug": "--inspect=127.0.0.1:9229", "GenerateProfilerOutput": true},
  "Actions": [
    {"UUID": "com.example.counter.increment", "Name": "Increment", "States": [{"Image": "images/inc"}]},
    {"UUID": "COM.EXAMPLE.COUNTER.RESET", "Name": "Reset", "Controllers": ["Encoder"], "OS": ["windows"]}
  ]
})";

} // namespace

TEST(DomPluginManifest, ReadsEveryMember)
{
    const auto read = plugin_from_manifest(json::parse(manifest), "/plugins/com.example.counter.taPlugin", true);
    ASSERT_TRUE(read);
    const dom::Plugin &p = *read;
    EXPECT_EQ(p.path, "/plugins/com.example.counter.taPlugin");
    EXPECT_TRUE(p.user_installed);
    EXPECT_EQ(p.UUID, "com.example.counter");
    EXPECT_EQ(p.SDKVersion, 2);
    EXPECT_TRUE(p.PrivateAPI);
    EXPECT_EQ(p.Software.MinimumVersion, "6.4");
    EXPECT_EQ(p.Name, "Counter");
    EXPECT_EQ(p.Version, "1.4.0");
    EXPECT_EQ(p.Author, "Example Inc.");
    EXPECT_EQ(p.Description, "Counts presses");
    EXPECT_EQ(p.URL, "https://example.com");
    EXPECT_FALSE(p.SupportURL);
    EXPECT_EQ(p.Icon, "images/plugin");
    EXPECT_EQ(p.Category, "Tools");
    EXPECT_EQ(p.CategoryIcon, "images/category");

    // The first entry per platform wins; unknown platforms and non-objects share -2.
    ASSERT_EQ(p.platforms.size(), 3u);
    EXPECT_EQ(p.platforms.at(Platform::mac).MinimumVersion, "13");
    EXPECT_EQ(p.platforms.at(Platform::windows).MinimumVersion, "10");
    EXPECT_EQ(p.platforms.at(Platform::unrecognised).MinimumVersion, "6");

    EXPECT_EQ(p.code_paths, (std::unordered_map<Platform, std::string>{{Platform::any, "bin/counter"},
                                                                         {Platform::mac, "bin/counter-mac"}}));
    EXPECT_EQ(p.ApplicationsToMonitor.at(Platform::mac),
              (std::vector<std::string>{"com.apple.Music", "com.spotify.client"}));
    EXPECT_EQ(p.ApplicationsToMonitor.at(Platform::windows), std::vector<std::string>{"Spotify.exe"});

    ASSERT_TRUE(p.Profiles);
    ASSERT_EQ(p.Profiles->size(), 1u);
    const auto &profile = p.Profiles->front();
    EXPECT_EQ(profile.Name, "Counter Deck");
    EXPECT_EQ(profile.DeviceType, 0);
    EXPECT_EQ(profile.ReadOnly, true);
    EXPECT_EQ(profile.DontAutoSwitchWhenInstalled, false);
    EXPECT_FALSE(profile.AutoInstall);
    EXPECT_TRUE(profile.file.empty());

    EXPECT_EQ(p.PropertyInspectorPath, "ui/settings.html");
    EXPECT_EQ(p.UIVersion, 2);
    EXPECT_EQ(p.DefaultWindowSize, (std::vector<std::int32_t>{500, 650}));
    EXPECT_EQ(p.IconEditorPath, "ui/icons.html");
    EXPECT_EQ(p.IconMenuItem, "Edit icon");
    ASSERT_TRUE(p.Nodejs);
    EXPECT_EQ(p.Nodejs->Version, "20");
    EXPECT_EQ(p.Nodejs->Debug, "--inspect=127.0.0.1:9229");
    EXPECT_EQ(p.Nodejs->GenerateProfilerOutput, true);

    ASSERT_EQ(p.Actions.size(), 2u);
    EXPECT_EQ(p.Actions[0].UUID, "com.example.counter.increment");
    EXPECT_EQ(p.Actions[0].States.at(0).Image, "images/inc");
    EXPECT_EQ(p.Actions[1].UUID, "com.example.counter.reset");
    EXPECT_EQ(p.Actions[1].Controllers, std::unordered_set<Controller>{Controller::Encoder});
    EXPECT_EQ(p.Actions[1].OS, std::vector<Platform>{Platform::windows});

    // Fields that do not come from the manifest keep their defaults.
    EXPECT_FALSE(p.Marketplace);
    EXPECT_FALSE(p.Files);
    EXPECT_TRUE(p.locale_file.empty());
    ASSERT_NE(p.secrets, nullptr);
}

TEST(DomPluginManifest, IdentifierFallsBackToTheFolderStem)
{
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {R"({})", "/p/Com.Example.Counter.taPlugin", "com.example.counter"},
        {R"({"UUID":""})", "/p/Com.Example.Counter.taPlugin", "com.example.counter"},
        {R"([1,2])", "Com.Example.Counter.taPlugin", "com.example.counter"},
        {R"({"UUID":"Org.X-Y"})", "/p/other.taPlugin", "org.x-y"},
        {R"({})", "/p/com.example.counter.taPlugin/", ""}, // a trailing separator has an empty stem
    };
    for (const auto &[text, folder, expected] : cases) {
        const auto p = plugin_from_manifest(json::parse(text), folder, false);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->UUID, expected) << text << " in " << folder;
        EXPECT_FALSE(p->user_installed);
    }

    const auto defaults = plugin_from_manifest(json::parse("[1,2]"), "x.taPlugin", false);
    EXPECT_TRUE(defaults->Name.empty() && defaults->Actions.empty() && defaults->platforms.empty());
    EXPECT_EQ(defaults->SDKVersion, 0);
}

TEST(DomPluginManifest, UnrecognisedMonitorNamesShareOneEntry)
{
    const auto p = json::parse(R"({"ApplicationsToMonitor":{"linux":["a"],"mac":["b"],"zzz":["c"]}})").get<dom::Plugin>();
    ASSERT_EQ(p.ApplicationsToMonitor.size(), 2u);
    EXPECT_EQ(p.ApplicationsToMonitor.at(Platform::unrecognised), std::vector<std::string>{"a"});
    EXPECT_EQ(p.ApplicationsToMonitor.at(Platform::mac), std::vector<std::string>{"b"});
}

TEST(DomPluginManifest, ReaderLeavesFieldsOutsideTheManifestAlone)
{
    dom::Plugin p;
    p.path = "/somewhere";
    p.user_installed = true;
    p.locale_file = "/somewhere/de.json";
    p.Files = std::vector<dom::FileChecksum>{{"/somewhere/bin", "aGFzaA==", true}};
    const auto secrets = p.secrets;
    json::parse(manifest).get_to(p);
    EXPECT_EQ(p.path, "/somewhere");
    EXPECT_TRUE(p.user_installed);
    EXPECT_EQ(p.locale_file, "/somewhere/de.json");
    EXPECT_EQ(p.Files->size(), 1u);
    EXPECT_EQ(p.secrets, secrets);
}
