#include <gtest/gtest.h>

#include <functional>

#include "core/model/dom/plugin_import.h"
#include "core/model/plugins/manifest_validation.h"
#include "plugin_store_support.h"

using namespace tcv;
using namespace pluginstore;
using dom::Platform;
using plugins::validate_plugin;

namespace {

constexpr const char *uuid = "com.example.counter";

class PluginValidation : public ::testing::Test {
protected:
    fs::path write(const json &manifest, const std::string &folder_name = "com.example.counter.taPlugin")
    {
        return write_plugin(m_dir.path(), folder_name, manifest);
    }

    static dom::Plugin read(const fs::path &folder, bool user_installed = true)
    {
        auto plugin = dom::plugin::import_plugin(folder, user_installed);
        EXPECT_TRUE(plugin) << folder;
        return plugin.value_or(dom::Plugin{});
    }

    testsupport::TempDir m_dir;
};

std::string refusal(const std::string &reason)
{
    return "Plugin invalid '" + std::string(uuid) + "': (" + reason + ")";
}

} // namespace

TEST_F(PluginValidation, ValidPluginPassesWithoutNotesAndGetsExecutableCode)
{
    const fs::path folder = write(valid_manifest(uuid));
    fs::permissions(folder / "bin/plugin", fs::perms::owner_read | fs::perms::owner_write);
    dom::Plugin plugin = read(folder);

    const auto result = validate_plugin(plugin);
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(plugin.code_paths.at(Platform::mac), (folder / "bin/plugin").string());
    EXPECT_EQ(plugin.code_paths.at(Platform::any), (folder / "bin/plugin").string()); // stays
    EXPECT_EQ(permissions_of(folder / "bin/plugin"), fs::perms(0755));
}

TEST_F(PluginValidation, CodePathFindsTheHtmlPageAndMakesItNonExecutable)
{
    json manifest = valid_manifest(uuid);
    manifest["CodePath"] = "ui/index";
    const fs::path folder = write(manifest);
    fs::remove(folder / "ui/index");
    testsupport::write_file(folder / "ui/index.html", "<html></html>");
    fs::permissions(folder / "ui/index.html", fs::perms(0777));
    dom::Plugin plugin = read(folder);

    const auto result = validate_plugin(plugin);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(plugin.code_paths.at(Platform::mac), (folder / "ui/index.html").string());
    EXPECT_EQ(permissions_of(folder / "ui/index.html"), fs::perms(0644));
}

TEST_F(PluginValidation, ExplicitMacCodePathWinsOverTheSharedOne)
{
    json manifest = valid_manifest(uuid);
    manifest["CodePathMac"] = "bin/mac";
    const fs::path folder = write(manifest);
    testsupport::write_file(folder / "bin/mac", "#!/bin/sh\n");
    dom::Plugin plugin = read(folder);

    ASSERT_TRUE(validate_plugin(plugin).ok);
    EXPECT_EQ(plugin.code_paths.at(Platform::mac), (folder / "bin/mac").string());
}

TEST_F(PluginValidation, UserPluginsAreRefusedForTheFirstFailingCheck)
{
    using Change = std::function<void(json &, const fs::path &folder)>;
    const struct {
        const char *name;
        Change change;
        std::string reason;
    } cases[] = {
        {"no name", [](json &m, auto &) { m["Name"] = ""; }, "missing name"},
        {"old sdk", [](json &m, auto &) { m["SDKVersion"] = 1; }, "sdk version too small"},
        {"no sdk", [](json &m, auto &) { m.erase("SDKVersion"); }, "sdk version too small"},
        {"no minimum", [](json &m, auto &) { m.erase("Software"); }, "minimum Tactiva version missing"},
        {"no version", [](json &m, auto &) { m["Version"] = ""; }, "missing version"},
        {"category without icon", [](json &m, auto &) { m["Category"] = "Tools"; }, "category icon not defined"},
        {"windows only", [](json &m, auto &) { m["OS"] = {{{"Platform", "windows"}, {"MinimumVersion", "10"}}}; },
         "no OS supported"},
        {"no OS", [](json &m, auto &) { m.erase("OS"); }, "no OS supported"},
        {"code and icon editor",
         [](json &m, const fs::path &f) {
             m["IconEditorPath"] = "ui/icons.html";
             testsupport::write_file(f / "ui/icons.html", "");
         },
         "defined both plugin code and icon editor code (can only be one)"},
        {"no code", [](json &m, auto &) { m.erase("CodePath"); }, "missing code path"},
        {"missing icon editor",
         [](json &m, auto &) {
             m.erase("CodePath");
             m["IconEditorPath"] = "ui/icons.html";
         },
         "icon editor file not found"},
        {"mac code missing", [](json &m, auto &) { m["CodePathMac"] = "bin/absent"; }, "macOS code file not found"},
        {"only windows code",
         [](json &m, auto &) {
             m.erase("CodePath");
             m["CodePathWin"] = "bin/plugin.exe";
         },
         "macOS support defined, but no code provided"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        json manifest = valid_manifest(uuid);
        const fs::path folder = dir / "com.example.counter.taPlugin";
        fs::create_directories(folder);
        c.change(manifest, folder);
        write_plugin(dir.path(), folder.filename(), manifest);
        dom::Plugin plugin = read(folder);

        const auto result = validate_plugin(plugin);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, refusal(c.reason));
    }
}

TEST_F(PluginValidation, RecordWithoutPathOrIdentityIsRefused)
{
    const fs::path folder = write(valid_manifest(uuid));
    const struct {
        std::function<void(dom::Plugin &)> change;
        std::string message;
    } cases[] = {
        {[](dom::Plugin &p) { p.path.clear(); }, refusal("internal error: plugin full path incorrect")},
        {[&](dom::Plugin &p) { p.path = (folder.parent_path() / "gone.taPlugin").string(); },
         refusal("internal error: cannot find plugin on disk")},
        {[](dom::Plugin &p) { p.UUID.clear(); }, "Plugin invalid '': (internal error: plugin has no uuid)"},
        // The manifest reader leaves out an empty category, so only a record built otherwise has one.
        {[](dom::Plugin &p) { p.Category = ""; }, refusal("empty category name defined")},
    };
    for (const auto &c : cases) {
        dom::Plugin plugin = read(folder);
        c.change(plugin);
        const auto result = validate_plugin(plugin);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, c.message);
    }
}

TEST_F(PluginValidation, ShippedAndPrivatePluginsNeedOnlyPathIdentityAndName)
{
    json manifest = {{"UUID", uuid},
                     {"Name", "Counter"},
                     {"OS", {{{"Platform", "windows"}}}},
                     {"Actions", {{{"UUID", "com.example.counter.press"}, {"Name", "Press"}, {"States", json::array({json::object()})}}}}};
    const fs::path folder = write(manifest);

    dom::Plugin shipped = read(folder, false);
    EXPECT_TRUE(validate_plugin(shipped).ok);
    EXPECT_TRUE(shipped.platforms.empty());

    manifest["PrivateAPI"] = true;
    write(manifest);
    dom::Plugin private_api = read(folder, true);
    EXPECT_TRUE(validate_plugin(private_api).ok);

    manifest["PrivateAPI"] = false;
    write(manifest);
    dom::Plugin user = read(folder, true);
    EXPECT_EQ(validate_plugin(user).message, refusal("sdk version too small"));
}

TEST_F(PluginValidation, KeepsOnlyWhatAppliesToThisSystemWithoutNotes)
{
    json manifest = valid_manifest(uuid);
    manifest["OS"].push_back({{"Platform", "windows"}, {"MinimumVersion", "10"}});
    manifest["OS"].push_back({{"Platform", "linux"}, {"MinimumVersion", "6"}});
    manifest["ApplicationsToMonitor"] = {{"mac", {"com.apple.Music"}}, {"windows", {"Spotify.exe"}}};
    manifest["PropertyInspectorPath"] = "ui/pi.html";
    manifest["Actions"] = {
        {{"UUID", "com.example.counter.a"}, {"Name", "A"}, {"States", json::array({json::object()})}, {"OS", {"windows"}}},
        {{"UUID", "com.example.counter.b"}, {"Name", "B"}, {"States", json::array({json::object()})}},
        {{"UUID", "com.example.counter.c"}, {"Name", "C"}, {"States", json::array({json::object()})}, {"OS", json::array()}},
        {{"UUID", "com.example.counter.d"}, {"Name", "D"}, {"States", json::array({json::object()})}, {"OS", {"windows", "mac"}},
         {"PropertyInspectorPath", "ui/d.html"}},
    };
    const fs::path folder = write(manifest);
    dom::Plugin plugin = read(folder);

    const auto result = validate_plugin(plugin);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.message, "");
    ASSERT_EQ(plugin.Actions.size(), 2u);
    EXPECT_EQ(plugin.Actions[0].UUID, "com.example.counter.b");
    EXPECT_EQ(plugin.Actions[0].PropertyInspectorPath, (folder / "ui/pi.html").string());
    EXPECT_EQ(plugin.Actions[1].UUID, "com.example.counter.d");
    EXPECT_EQ(plugin.Actions[1].PropertyInspectorPath, (folder / "ui/d.html").string());
    EXPECT_EQ(plugin.platforms.size(), 1u);
    EXPECT_TRUE(plugin.platforms.contains(Platform::mac));
    EXPECT_EQ(plugin.ApplicationsToMonitor.size(), 1u);
    EXPECT_TRUE(plugin.ApplicationsToMonitor.contains(Platform::mac));
    EXPECT_FALSE(plugin.code_paths.contains(Platform::windows));
}

TEST_F(PluginValidation, UnusableActionsAreDroppedWithTheirReason)
{
    const json state = json::array({json::object()});
    const struct {
        json action;
        const char *reason; // nullptr: kept
    } cases[] = {
        {{{"UUID", ""}, {"Name", "X"}, {"States", state}}, "missing UUID"},
        {{{"UUID", "com.example.counter.x"}, {"States", state}}, "missing name"},
        {{{"UUID", "com.example.counter.x"}, {"Name", "X"}}, "missing at least one state"},
        {{{"UUID", "com.example.counter.x"}, {"Name", "X"}, {"States", state}, {"ShouldShowRefreshButton", false}},
         "private api not allowed: ShouldShowRefreshButton"},
        {{{"UUID", "com.example.counter.x"}, {"Name", "X"}, {"States", state}, {"Controllers", json::array()}},
         "missing controller capabilities"},
        {{{"UUID", "com.example.counter.x"}, {"Name", "X"}, {"States", state}, {"Controllers", {"Encoder"}}},
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action.dump());
        json manifest = valid_manifest(uuid);
        manifest["Actions"] = {c.action};
        dom::Plugin plugin = read(write(manifest));

        const auto result = validate_plugin(plugin);
        ASSERT_TRUE(result.ok);
        if (!c.reason) {
            EXPECT_EQ(result.message, "");
            EXPECT_EQ(plugin.Actions.size(), 1u);
            continue;
        }
        EXPECT_EQ(result.message, std::string(uuid) + " integrity restored...\n\t...dropped action '"
                                      + c.action.value("UUID", "") + "' (" + c.reason + ")\n");
        EXPECT_TRUE(plugin.Actions.empty());
    }
}

TEST_F(PluginValidation, PrivatePluginsMayShowTheRefreshButton)
{
    json manifest = valid_manifest(uuid);
    manifest["PrivateAPI"] = true;
    manifest["Actions"][0]["ShouldShowRefreshButton"] = true;
    dom::Plugin plugin = read(write(manifest));

    EXPECT_EQ(validate_plugin(plugin).message, "");
    EXPECT_EQ(plugin.Actions.size(), 1u);
}

TEST_F(PluginValidation, UnknownControllerKindDropsTheAction)
{
    // The manifest reader turns unknown kind names into key pads, so the unknown kind is set here.
    dom::Plugin plugin = read(write(valid_manifest(uuid)));
    plugin.Actions[0].Controllers.insert(tcv::Controller(0));

    const auto result = validate_plugin(plugin);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.message, std::string(uuid)
                                  + " integrity restored...\n\t...dropped action 'com.example.counter.press' "
                                    "(invalid controller type defined)\n");
}

TEST_F(PluginValidation, NotesListEveryDroppedItemInOrder)
{
    json manifest = valid_manifest(uuid);
    manifest["Actions"] = {
        {{"UUID", "com.example.counter.a"}, {"Name", "A"}},
        {{"UUID", "com.example.counter.b"}, {"Name", "B"}, {"States", json::array({json::object()})}},
        {{"UUID", "com.example.counter.c"}, {"States", json::array({json::object()})}},
    };
    manifest["Profiles"] = {{{"Name", "Missing"}, {"DeviceType", 7}}, {{"Name", "Present"}, {"DeviceType", 0}}};
    const fs::path folder = write(manifest);
    testsupport::write_file(folder / "Present.tactivaProfile", "zip");
    dom::Plugin plugin = read(folder);

    const auto result = validate_plugin(plugin);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.message, "com.example.counter integrity restored...\n"
                              "\t...dropped action 'com.example.counter.a' (missing at least one state)\n"
                              "\t...dropped action 'com.example.counter.c' (missing name)\n"
                              "\t...dropped embedded profile 'Missing:7' (profile not found on disk)\n");
    ASSERT_EQ(plugin.Actions.size(), 1u);
    EXPECT_EQ(plugin.Actions[0].UUID, "com.example.counter.b");
    ASSERT_EQ(plugin.Profiles->size(), 1u);
    EXPECT_EQ(plugin.Profiles->at(0).Name, "Present");
}

TEST_F(PluginValidation, ScriptsAreReadableAndEverythingElseExecutable)
{
    const struct {
        const char *file;
        int mode;
    } cases[] = {
        {"bin/plugin", 0755}, {"bin/plugin.js", 0644}, {"bin/plugin.cjs", 0644}, {"bin/plugin.mjs", 0644},
        {"ui/plugin.html", 0644}, {"bin/plugin.JS", 0755}, {"bin/plugin.sh", 0755},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        json manifest = valid_manifest(uuid);
        manifest["CodePath"] = c.file;
        const fs::path folder = write(manifest);
        fs::permissions(folder / c.file, fs::perms(0700));
        dom::Plugin plugin = read(folder);

        EXPECT_TRUE(validate_plugin(plugin).ok);
        EXPECT_EQ(permissions_of(folder / c.file), fs::perms(c.mode));
    }
}

TEST_F(PluginValidation, IconEditorPageIsAcceptedWithoutCode)
{
    json manifest = valid_manifest(uuid);
    manifest.erase("CodePath");
    manifest["IconEditorPath"] = "ui/icons.html";
    const fs::path folder = write(manifest);
    testsupport::write_file(folder / "ui/icons.html", "<html></html>");
    fs::permissions(folder / "ui/icons.html", fs::perms(0600));
    dom::Plugin plugin = read(folder);

    const auto result = validate_plugin(plugin);
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(permissions_of(folder / "ui/icons.html"), fs::perms(0644));
}

// A manifest must never make the validation change the permissions of a file outside its plug-in.
TEST_F(PluginValidation, CodeOutsideThePluginFolderIsRefusedAndLeftAlone)
{
    const fs::path secret = m_dir / "home/.ssh/id_ed25519";
    testsupport::write_file(secret, "key");
    fs::permissions(secret, fs::perms(0600));

    const struct {
        const char *name;
        bool user_installed;
        std::function<void(json &, const fs::path &folder)> change;
        const char *message; // nullptr: refused for whatever reason comes first
    } cases[] = {
        {"shipped, absolute code path", false,
         [&](json &m, auto &) { m["CodePath"] = secret.string(); }, "code file outside plug-in folder"},
        {"shipped, absolute icon editor", false,
         [&](json &m, auto &) {
             m.erase("CodePath");
             m["IconEditorPath"] = secret.string();
         },
         "code file outside plug-in folder"},
        {"shipped, code file links out", false,
         [&](json &m, const fs::path &f) {
             m["CodePath"] = "bin/link";
             fs::create_directories(f / "bin");
             fs::create_symlink(secret, f / "bin/link");
         },
         "code file outside plug-in folder"},
        {"shipped, folder of the code links out", false,
         [&](json &m, const fs::path &f) {
             m["CodePath"] = "lib/id_ed25519";
             fs::create_directories(f);
             fs::create_directory_symlink(secret.parent_path(), f / "lib");
         },
         "code file outside plug-in folder"},
        {"user, code file links out", true,
         [&](json &m, const fs::path &f) {
             m["CodePath"] = "bin/link";
             fs::create_directories(f / "bin");
             fs::create_symlink(secret, f / "bin/link");
         },
         nullptr},
        {"user, relative path climbs out", true,
         [&](json &m, auto &) { m["CodePathMac"] = "../home/.ssh/id_ed25519"; }, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = m_dir / "com.example.counter.taPlugin";
        fs::remove_all(folder);
        fs::create_directories(folder);
        json manifest = valid_manifest(uuid);
        c.change(manifest, folder);
        testsupport::write_file(folder / "manifest.json", manifest.dump());
        dom::Plugin plugin = read(folder, c.user_installed);

        const auto result = validate_plugin(plugin);
        EXPECT_FALSE(result.ok);
        if (c.message) {
            EXPECT_EQ(result.message, refusal(c.message));
        }
        EXPECT_EQ(permissions_of(secret), fs::perms(0600));
    }
}

TEST_F(PluginValidation, LinkedCodeInsideTheFolderIsNotRepairedButNoted)
{
    json manifest = valid_manifest(uuid);
    manifest["CodePath"] = "bin/link";
    const fs::path folder = write(manifest);
    fs::remove(folder / "bin/link");
    testsupport::write_file(folder / "bin/real", "#!/bin/sh\n");
    fs::permissions(folder / "bin/real", fs::perms(0600));
    fs::create_symlink("real", folder / "bin/link");
    dom::Plugin plugin = read(folder);

    const auto result = validate_plugin(plugin);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.message, std::string(uuid) + " integrity restored...\n\t...failed to set permissions: '"
                                  + (folder / "bin/link").string() + "'\n");
    EXPECT_EQ(permissions_of(folder / "bin/real"), fs::perms(0600));
}
