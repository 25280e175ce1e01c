#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "core/model/dom/plugin_import.h"
#include "core/model/dom/plugin_localization.h"
#include "support/log_capture.h"
#include "plugins/crypto/plugin_package_keys.h"
#include "support/test_support.h"

using namespace tcv;
using dom::plugin::import_plugin;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

class PluginImport : public testing::Test {
protected:
    // The plug-in folder, inside a parent that also holds files a plug-in must not reach.
    fs::path folder() const { return m_root / "com.example.counter.taPlugin"; }

    void write(const fs::path &relative, const std::string &bytes) const
    {
        testsupport::write_file(folder() / relative, bytes);
    }
    void write_manifest(const json &manifest) const { write("manifest.json", manifest.dump()); }

    testsupport::TempDir m_root;
};

const json full_manifest = json::parse(R"({
  "UUID": "Com.Example.Counter", "Name": "Counter", "Version": "1.2", "SDKVersion": 2,
  "Icon": "images\\icon", "CategoryIcon": "", "PropertyInspectorPath": "pi/index.html",
  "CodePath": "bin/counter", "CodePathMac": "/opt/counter/bin",
  "Profiles": [{"Name": "Main", "DeviceType": 0}],
  "Actions": [
    {"UUID": "com.example.counter.increment", "Name": "Increment",
     "Plugin": {"UUID": "someone.else", "Name": "Other", "Version": "0"},
     "Icon": "actions/inc", "States": [{"Image": "states/zero", "MultiActionImage": ""}, {"Image": "/abs/one"}],
     "Encoder": {"Icon": "enc/icon", "background": "enc/bg"},
     "SettingsSchema": "schemas/increment.json", "Description": "docs/increment.md"},
    {"UUID": "com.example.counter.reset", "Name": "Reset"}
  ]
})");

} // namespace

TEST_F(PluginImport, ReadsAPlainFolderWithItsFiles)
{
    write_manifest(full_manifest);
    write("secrets.json", R"({"token": "s3cr\u00e9t", "n": 1})");
    write("schemas/increment.json", R"({"type": "object"})");
    write("docs/increment.md", "# Increment\r\nAdds \xC3\xBC one.\n");
    write("locales/de.json", R"({"Name": "Zähler", "com.example.counter.increment": {"Name": "Erhöhen"}})");

    testsupport::LogScope log;
    const auto plugin = import_plugin(folder(), false);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(log.count("DOM"), 0u) << log.text();

    const std::string f = folder().string();
    EXPECT_EQ(plugin->UUID, "com.example.counter");
    EXPECT_EQ(plugin->path, f);
    EXPECT_FALSE(plugin->user_installed);
    EXPECT_EQ(plugin->Icon, f + "/images/icon");
    EXPECT_EQ(plugin->CategoryIcon, "");
    EXPECT_EQ(plugin->PropertyInspectorPath, f + "/pi/index.html");
    EXPECT_EQ(plugin->code_paths.at(dom::Platform::any), f + "/bin/counter");
    EXPECT_EQ(plugin->code_paths.at(dom::Platform::mac), "/opt/counter/bin") << "shipped plug-ins keep absolute paths";
    ASSERT_TRUE(plugin->Profiles);
    EXPECT_EQ(plugin->Profiles->at(0).file, f + "/Main.tactivaProfile");
    EXPECT_EQ(plugin->Profiles->at(0).Name, "Main");
    EXPECT_FALSE(plugin->Marketplace);
    EXPECT_FALSE(plugin->Files);
    EXPECT_EQ(plugin->secrets->value(), json::parse(R"({"token": "s3cr\u00e9t", "n": 1})"));

    ASSERT_EQ(plugin->Actions.size(), 2u);
    const auto &inc = plugin->Actions[0];
    for (const auto &action : plugin->Actions) {
        ASSERT_TRUE(action.Plugin);
        EXPECT_EQ(action.Plugin->UUID, "com.example.counter");
        EXPECT_EQ(action.Plugin->Name, "Counter");
        EXPECT_EQ(action.Plugin->Version, "1.2");
    }
    EXPECT_EQ(inc.Icon, f + "/actions/inc");
    EXPECT_EQ(inc.States[0].Image, f + "/states/zero");
    EXPECT_EQ(inc.States[0].MultiActionImage, "");
    EXPECT_EQ(inc.States[1].Image, "/abs/one");
    EXPECT_EQ(inc.Encoder->Icon, f + "/enc/icon");
    EXPECT_EQ(inc.Encoder->background, f + "/enc/bg");
    EXPECT_EQ(inc.settings_schema, json::parse(R"({"type": "object"})"));
    EXPECT_EQ(inc.description_text, "# Increment\r\nAdds \xC3\xBC one.\n");
    EXPECT_TRUE(plugin->Actions[1].settings_schema.is_null()) << "no schema named: field untouched";
    EXPECT_EQ(plugin->Actions[1].description_text, "");

    // The store localizes the imported record from the same folder.
    const auto german = dom::plugin::localize_plugin(*plugin, "de");
    EXPECT_EQ(german.Name, "Zähler");
    EXPECT_EQ(german.Actions[0].Name, "Erhöhen");
}

TEST_F(PluginImport, AnUnreadableManifestGivesNothingAndOneError)
{
    struct Case {
        const char *name;
        const char *manifest; // nullptr: no file
        const char *record;
    };
    const Case cases[] = {
        {"missing", nullptr, "ERROR I/O: "},
        {"not JSON", "{\"UUID\": ", "ERROR JSON: "},
        {"comment", "{\"UUID\": \"a\" /* no */}", "ERROR JSON: "},
        {"trailing text", "{\"UUID\": \"a\"} x", "ERROR JSON: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder());
        fs::create_directories(folder());
        if (c.manifest)
            write("manifest.json", c.manifest);
        testsupport::LogScope log;
        EXPECT_FALSE(import_plugin(folder(), true));
        const std::string text = log.text();
        EXPECT_EQ(log.count(c.record), 1u) << text;
        EXPECT_EQ(log.count_at(spdlog::level::err), 1u) << text;
        EXPECT_NE(text.find("DOM"), std::string::npos) << text;
    }
}

TEST_F(PluginImport, ShortManifestIsPlainAndTheFolderNamesAPluginWithoutUUID)
{
    write("manifest.json", R"({"Name": "x"})"); // shorter than a prologue
    const auto plugin = import_plugin(folder(), true);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->UUID, "com.example.counter");
    EXPECT_TRUE(plugin->user_installed);
}

TEST_F(PluginImport, SecretsFileProblemsLeaveAnEmptyHolderAndTheImportGoesOn)
{
    struct Case {
        const char *name;
        const char *secrets; // nullptr: no file
        bool logged;
    };
    const Case cases[] = {
        {"absent", nullptr, false},
        {"invalid JSON", "{\"token\": ", true},
        {"an array", "[1, 2]", false},
    };
    write_manifest(json{{"Name", "Counter"}});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(folder() / "secrets.json");
        if (c.secrets)
            write("secrets.json", c.secrets);
        testsupport::LogScope log;
        const auto plugin = import_plugin(folder(), true);
        ASSERT_TRUE(plugin);
        ASSERT_TRUE(plugin->secrets);
        EXPECT_TRUE(plugin->secrets->value().is_null());
        const std::string text = log.text();
        EXPECT_EQ(log.count("Failed to load secrets at " + (folder() / "secrets.json").string()), c.logged ? 1u : 0u)
            << text;
    }
}

TEST_F(PluginImport, MissingSchemaAndDescriptionGiveAWarningAndEmptyValues)
{
    write_manifest(json::parse(R"({"Actions": [
        {"UUID": "a.one", "SettingsSchema": "none.json", "Description": "none.md"},
        {"UUID": "a.two", "SettingsSchema": "bad.json"}]})"));
    write("bad.json", "{oops}");

    testsupport::LogScope log;
    const auto plugin = import_plugin(folder(), true);
    ASSERT_TRUE(plugin);
    const std::string text = log.text();
    EXPECT_EQ(plugin->Actions[0].settings_schema, json::object());
    EXPECT_EQ(plugin->Actions[1].settings_schema, json::object());
    EXPECT_EQ(plugin->Actions[0].description_text, "");
    EXPECT_EQ(log.count("failed to load schema '" + (folder() / "none.json").string() + "' for action 'a.one'"), 1u)
        << text;
    EXPECT_EQ(log.count("failed to load schema '" + (folder() / "bad.json").string() + "' for action 'a.two'"), 1u)
        << text;
    EXPECT_EQ(log.count("failed to load description '" + (folder() / "none.md").string()
                              + "' for action 'a.one': Input/output error"),
              1u)
        << text;
}

// A user-installed plug-in came from a package or a copied folder: its manifest may only point into
// its own folder. Shipped plug-ins keep the plain join (see ReadsAPlainFolderWithItsFiles).
TEST_F(PluginImport, UserInstalledPluginReferencesOutsideItsFolderCountAsAbsent)
{
    testsupport::write_file(m_root / "private.json", R"({"secret": "key"})");
    testsupport::write_file(m_root / "private.md", "private notes");
    fs::create_directories(folder());
    fs::create_symlink(m_root / "private.md", folder() / "link.md");
    write("images/icon.png", "png");
    write("inside.md", "inside");
    write_manifest(json::parse(R"({
      "Icon": "images/../images/icon.png", "CategoryIcon": "/etc/passwd", "IconEditorPath": "../private.md",
      "CodePath": "bin/run", "CodePathWin": "../../bin/sh",
      "Profiles": [{"Name": "../escape"}, {"Name": "Main"}],
      "Actions": [
        {"UUID": "a.one", "Icon": "link.md", "States": [{"Image": "/abs/one", "MultiActionImage": "ok"}],
         "Encoder": {"Icon": "../x", "background": "bg"},
         "SettingsSchema": "../private.json", "Description": "link.md"},
        {"UUID": "a.two", "SettingsSchema": "/proc/self/environ", "Description": "./inside.md"}
      ]})"));

    testsupport::LogScope log;
    const auto plugin = import_plugin(folder(), true);
    ASSERT_TRUE(plugin);
    const std::string f = folder().string();
    EXPECT_EQ(plugin->Icon, f + "/images/../images/icon.png");
    EXPECT_EQ(plugin->CategoryIcon, "");
    EXPECT_EQ(plugin->IconEditorPath, "");
    EXPECT_EQ(plugin->code_paths.at(dom::Platform::any), f + "/bin/run");
    EXPECT_EQ(plugin->code_paths.at(dom::Platform::windows), "");
    EXPECT_EQ(plugin->Profiles->at(0).file, "");
    EXPECT_EQ(plugin->Profiles->at(1).file, f + "/Main.tactivaProfile");

    const auto &one = plugin->Actions[0];
    EXPECT_EQ(one.Icon, "") << "a link inside the folder that leads out of it";
    EXPECT_EQ(one.States[0].Image, "");
    EXPECT_EQ(one.States[0].MultiActionImage, f + "/ok");
    EXPECT_EQ(one.Encoder->Icon, "");
    EXPECT_EQ(one.Encoder->background, f + "/bg");
    EXPECT_EQ(one.settings_schema, json::object());
    EXPECT_EQ(one.description_text, "");
    EXPECT_EQ(plugin->Actions[1].settings_schema, json::object());
    EXPECT_EQ(plugin->Actions[1].description_text, "inside");

    const std::string text = log.text();
    EXPECT_EQ(text.find("secret\""), std::string::npos) << text;
    EXPECT_EQ(text.find("private notes"), std::string::npos) << text;
    EXPECT_EQ(log.count("failed to load schema"), 2u) << text;
    EXPECT_EQ(log.count("failed to load description '" + f + "/link.md' for action 'a.one': No such file"), 1u)
        << text;
}

TEST(PluginLocalReference, AcceptsOnlyNamesThatStayInsideTheFolder)
{
    testsupport::TempDir root;
    const fs::path folder = root / "p.taPlugin";
    testsupport::write_file(folder / "a/b.png", "x");
    testsupport::write_file(root / "outside.png", "x");
    fs::create_symlink(root.path(), folder / "up");
    fs::create_symlink(folder / "a", folder / "alias");
    fs::create_directories(root / "p.taPluginX");

    struct Case {
        const char *reference;
        bool local;
    };
    const Case cases[] = {
        {"a/b.png", true},         {"a/missing/c.png", true}, {"./a/../a/b.png", true},  {"alias/b.png", true},
        {"new.png", true},         {"", false},               {".", false},              {"a/..", false},
        {"..", false},             {"../outside.png", false}, {"a/../../outside.png", false},
        {"up/outside.png", false}, {"../p.taPluginX/f", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(dom::plugin::pvt::is_plugin_local_reference(c.reference, folder), c.local);
        EXPECT_EQ(dom::plugin::pvt::is_plugin_local_reference(c.reference, folder.string() + "/"), c.local);
    }
    EXPECT_FALSE(dom::plugin::pvt::is_plugin_local_reference((folder / "a/b.png").string(), folder))
        << "absolute, even when inside";
}

// Protected manifests: the content is signed and encrypted for the application.
class ProtectedPluginImport : public PluginImport {
protected:
    static json marketplace_manifest()
    {
        return json::parse(R"({
          "UUID": "com.example.counter", "Name": "Counter", "Version": "2.0", "SDKVersion": 3,
          "Icon": "icon",
          "Marketplace": {"ProductID": "0f6bb6c2-3ef1-4c4a-9a41-3f0c7f2b9a10",
                          "VariantID": "not a uuid",
                          "VersionID": "C1B0D5E2-9A77-4C0B-8F7E-2D1F6A7B8C9D"},
          "Files": [{"Path": "bin/counter", "Hash": "abc=", "Required": true}, 7],
          "Secrets": {"api": "k3y"},
          "Actions": [{"UUID": "com.example.counter.go", "Icon": "go"}]
        })");
    }

    TestPackageKeys keys;
};

TEST_F(ProtectedPluginImport, DecryptsTheManifestAndReadsItsMarketplaceMembers)
{
    write("manifest.json", keys.package(marketplace_manifest().dump()));
    write("secrets.json", R"({"from": "file"})");

    testsupport::LogScope log;
    const auto plugin = import_plugin(folder(), true);
    ASSERT_TRUE(plugin) << log.text();
    const std::string f = folder().string();
    EXPECT_EQ(plugin->Name, "Counter");
    EXPECT_EQ(plugin->Icon, f + "/icon");
    EXPECT_EQ(plugin->Actions.at(0).Icon, f + "/go");
    EXPECT_EQ(plugin->Actions.at(0).Plugin->Version, "2.0");
    ASSERT_TRUE(plugin->Marketplace);
    EXPECT_EQ(uuids::to_string(plugin->Marketplace->ProductID), "0f6bb6c2-3ef1-4c4a-9a41-3f0c7f2b9a10");
    EXPECT_TRUE(plugin->Marketplace->VariantID.is_nil());
    EXPECT_EQ(uuids::to_string(plugin->Marketplace->VersionID), "c1b0d5e2-9a77-4c0b-8f7e-2d1f6a7b8c9d");
    ASSERT_TRUE(plugin->Files);
    ASSERT_EQ(plugin->Files->size(), 2u);
    EXPECT_EQ(plugin->Files->at(0).Path, f + "/bin/counter");
    EXPECT_EQ(plugin->Files->at(0).Hash, "abc=");
    EXPECT_TRUE(plugin->Files->at(0).Required);
    EXPECT_EQ(plugin->Files->at(1).Path, "");
    EXPECT_FALSE(plugin->Files->at(1).Required);
    EXPECT_EQ(plugin->secrets->value(), json({{"api", "k3y"}})) << "the manifest's secrets, not the file's";
}

TEST_F(ProtectedPluginImport, RefusesWhatItCannotTrustWithNothingHalfLoaded)
{
    const auto with = [](auto edit) {
        json manifest = marketplace_manifest();
        edit(manifest);
        return manifest.dump();
    };
    const std::string good = keys.package(marketplace_manifest().dump());
    std::string tampered = good;
    tampered[tampered.size() / 2] ^= 0x20;
    std::string truncated = good.substr(0, 40);

    struct Case {
        const char *name;
        std::string bytes;
        const char *record;
    };
    const Case cases[] = {
        {"SDK version 2", keys.package(with([](json &m) { m["SDKVersion"] = 2; })),
         "RT ERROR: Marketplace plugin has invalid SDK version"},
        {"no identity", keys.package(with([](json &m) { m.erase("Marketplace"); })),
         "RT ERROR: Marketplace plugin is missing identity"},
        {"no codesign", keys.package(with([](json &m) { m["Files"] = json::object(); })),
         "RT ERROR: Marketplace plugin is missing codesign"},
        {"content not JSON", keys.package("{\"UUID\": "), "ERROR JSON: "},
        {"tampered byte", tampered, "RT ERROR: Failed to setup private manifest reader"},
        {"untrusted signer", keys.package_from_stranger(marketplace_manifest().dump()),
         "RT ERROR: Failed to setup private manifest reader"},
        {"truncated", truncated, "RT ERROR: Failed to setup private manifest reader"},
        {"unknown cipher", keys.package(marketplace_manifest().dump(), {.cipher_id = 9}),
         "RT ERROR: Failed to setup private manifest reader"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write("manifest.json", c.bytes);
        testsupport::LogScope log;
        EXPECT_FALSE(import_plugin(folder(), true));
        const std::string text = log.text();
        EXPECT_EQ(log.count(c.record), 1u) << text;
        EXPECT_EQ(text.find("k3y"), std::string::npos) << text;
    }
}
