#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "core/model/plugins/storage.h"
#include "plugin_store_support.h"

using namespace tcv;
using namespace pluginstore;
using plugins::Storage;

namespace {

class PluginStore : public ::testing::Test {
protected:
    PluginStore() : m_store(plugins::HostVersions{"12.0.0", "6.10.0.20000"}) {}

    fs::path shipped(const std::string &folder, const json &manifest)
    {
        return write_plugin(m_dir / "shipped", folder, manifest);
    }
    fs::path user(const std::string &folder, const json &manifest) { return write_plugin(m_dir / "user", folder, manifest); }

    static json with_actions(json manifest, const std::vector<std::string> &ids)
    {
        manifest["Actions"] = json::array();
        for (const auto &id : ids)
            manifest["Actions"].push_back({{"UUID", id}, {"Name", id}, {"States", json::array({json::object()})}});
        return manifest;
    }

    std::vector<std::string> loaded() const
    {
        std::vector<std::string> uuids;
        for (const auto &[uuid, entry] : m_store.plugins())
            uuids.push_back(uuid);
        std::sort(uuids.begin(), uuids.end());
        return uuids;
    }

    testsupport::TempDir m_dir;
    PluginLog m_log;
    Storage m_store;
};

using Strings = std::vector<std::string>;

} // namespace

TEST_F(PluginStore, LoadAllNeedsAFolder)
{
    testsupport::write_file(m_dir / "file", "x");
    for (const fs::path &path : {m_dir / "file", m_dir / "missing"}) {
        try {
            m_store.load_all(true, path);
            ADD_FAILURE() << path;
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "ERROR: path to plugins folder required");
        }
    }
}

TEST_F(PluginStore, LoadsOnlyFoldersWithThePluginExtensionInAnyCase)
{
    user("com.example.upper.TAPLUGIN", valid_manifest("com.example.upper"));
    user("com.example.plain", valid_manifest("com.example.plain"));
    testsupport::write_file(m_dir / "user/com.example.file.taPlugin", "{}");
    m_store.load_all(true, m_dir / "user");

    EXPECT_EQ(loaded(), Strings{"com.example.upper"});
    EXPECT_TRUE(m_log.take().empty());
}

TEST_F(PluginStore, LinkedPluginFolderLoadsFromItsTarget)
{
    const fs::path absolute = write_plugin(m_dir / "elsewhere", "com.example.a.taPlugin", valid_manifest("com.example.a"));
    const fs::path relative = write_plugin(m_dir / "user", "real/com.example.b.taPlugin", valid_manifest("com.example.b"));
    fs::create_directory_symlink(absolute, m_dir / "user/a.taPlugin");
    fs::create_directory_symlink("real/com.example.b.taPlugin", m_dir / "user/b.taPlugin");

    EXPECT_EQ(m_store.load(true, m_dir / "user/a.taPlugin"), "com.example.a");
    EXPECT_EQ(m_store.load(true, m_dir / "user/b.taPlugin"), "com.example.b");
    EXPECT_EQ(m_store.plugins().at("com.example.a").first.path, absolute.string());
    EXPECT_EQ(m_store.plugins().at("com.example.b").second.path, relative.string());
}

TEST_F(PluginStore, ShippedPluginWinsOverAUserPluginWithTheSameUuid)
{
    json old_version = valid_manifest("com.example.counter");
    json new_version = old_version;
    new_version["Version"] = "2.0";
    new_version["Actions"][0]["Name"] = "Press harder";
    const fs::path kept = shipped("com.example.counter.taPlugin", old_version);
    user("Com.Example.Counter.taPlugin", new_version);

    m_store.load_all(false, m_dir / "shipped");
    m_store.load_all(true, m_dir / "user");

    ASSERT_EQ(loaded(), Strings{"com.example.counter"});
    const auto &entry = m_store.plugins().at("com.example.counter");
    EXPECT_EQ(entry.second.Version, "1.0");
    EXPECT_EQ(entry.second.path, kept.string());
    EXPECT_FALSE(entry.second.user_installed);
    EXPECT_EQ(m_store.find_action("com.example.counter.press", false)->Name, "Press");
    EXPECT_EQ(m_log.take("warning"),
              Strings{"Plugin conflict: 'com.example.counter' (already loaded plugin with same uuid)"});
}

TEST_F(PluginStore, PluginDeclaringTakenActionsIsRefusedAsAWhole)
{
    user("a.taPlugin", with_actions(valid_manifest("com.example.a"), {"com.example.a.one", "com.example.a.two"}));
    user("b.taPlugin", with_actions(valid_manifest("com.example.b"),
                                    {"com.example.a.one", "com.example.b.own", "com.example.a.two"}));
    ASSERT_EQ(m_store.load(true, m_dir / "user/a.taPlugin"), "com.example.a");
    m_log.take();

    EXPECT_EQ(m_store.load(true, m_dir / "user/b.taPlugin"), "");
    EXPECT_EQ(loaded(), Strings{"com.example.a"});
    EXPECT_EQ(m_log.take("warning"),
              (Strings{"Plugin conflict: 'com.example.b' (action 'com.example.a.one' already registered by 'com.example.a')",
                       "Plugin conflict: 'com.example.b' (action 'com.example.a.two' already registered by 'com.example.a')"}));
    EXPECT_EQ(m_store.find_action("com.example.b.own", false), nullptr);
    EXPECT_EQ(m_store.find_action_origin("com.example.a.two")->UUID, "com.example.a");
}

TEST_F(PluginStore, RepeatedActionInOneManifestKeepsTheFirst)
{
    json manifest = with_actions(valid_manifest("com.example.a"), {"com.example.a.one", "com.example.a.one"});
    manifest["Actions"][1]["Name"] = "Second";
    user("a.taPlugin", manifest);

    EXPECT_EQ(m_store.load(true, m_dir / "user/a.taPlugin"), "com.example.a");
    EXPECT_EQ(m_log.take("error"), Strings{"Couldn't register action 'com.example.a.one' for plugin 'com.example.a', "
                                           "because it was already registered by plugin 'com.example.a'"});
    EXPECT_EQ(m_store.find_action("com.example.a.one", true)->Name, "com.example.a.one");
}

TEST_F(PluginStore, RefusesPluginsThisSystemOrApplicationCannotHost)
{
    const std::string os_refusal = "Plugin conflict: 'com.example.a' (OS/version not supported)";
    const struct {
        const char *name;
        bool user_installed;
        std::function<void(json &)> change;
        std::string warning; // empty: loaded
    } cases[] = {
        {"shipped, windows only", false, [](json &m) { m["OS"] = {{{"Platform", "windows"}}}; }, os_refusal},
        {"private, windows only", false,
         [](json &m) {
             m["OS"] = {{{"Platform", "windows"}}};
             m["PrivateAPI"] = true;
         },
         ""},
        {"system too old", true, [](json &m) { m["OS"][0]["MinimumVersion"] = "13"; }, os_refusal},
        {"private, system too old", true,
         [](json &m) {
             m["OS"][0]["MinimumVersion"] = "13";
             m["PrivateAPI"] = true;
         },
         ""},
        {"system just new enough", true, [](json &m) { m["OS"][0]["MinimumVersion"] = "12.0"; }, ""},
        {"application version by number", true, [](json &m) { m["Software"]["MinimumVersion"] = "6.9"; }, ""},
        {"application too old", true, [](json &m) { m["Software"]["MinimumVersion"] = "6.11"; },
         "Plugin conflict: 'com.example.a' (minimum required Tactiva is '6.11')"},
        {"private, application too old", true,
         [](json &m) {
             m["Software"]["MinimumVersion"] = "7";
             m["PrivateAPI"] = true;
         },
         "Plugin conflict: 'com.example.a' (minimum required Tactiva is '7')"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        json manifest = valid_manifest("com.example.a");
        c.change(manifest);
        const fs::path folder = write_plugin(m_dir / c.name, "a.taPlugin", manifest);
        m_store.clear();
        m_log.take();

        const std::string uuid = m_store.load(c.user_installed, folder);
        EXPECT_EQ(uuid, c.warning.empty() ? "com.example.a" : "");
        EXPECT_EQ(m_log.take("warning"), c.warning.empty() ? Strings{} : Strings{c.warning});
        EXPECT_EQ(m_store.find_action("com.example.a.press", false) != nullptr, c.warning.empty());
    }
}

TEST(PluginStoreHost, UnknownSystemVersionNeedsOnlyTheMacPlatformEntry)
{
    testsupport::TempDir dir;
    PluginLog log;
    Storage store(plugins::HostVersions{"", "6.10"});
    json manifest = valid_manifest("com.example.a");
    manifest["OS"][0]["MinimumVersion"] = "99";
    EXPECT_EQ(store.load(true, write_plugin(dir / "new", "a.taPlugin", manifest)), "com.example.a");

    manifest["OS"] = {{{"Platform", "windows"}}};
    store.clear();
    EXPECT_EQ(store.load(true, write_plugin(dir / "windows", "a.taPlugin", manifest)), "");
    EXPECT_TRUE(plugins::HostVersions::current().os.empty());
}

TEST_F(PluginStore, InvalidPluginIsRefusedWithTheValidationMessage)
{
    json manifest = valid_manifest("com.example.a");
    manifest["Version"] = "";
    user("a.taPlugin", manifest);

    EXPECT_EQ(m_store.load(true, m_dir / "user/a.taPlugin"), "");
    EXPECT_TRUE(loaded().empty());
    EXPECT_EQ(m_log.take("warning"),
              Strings{"Plugin conflict: 'com.example.a' ('Plugin invalid 'com.example.a': (missing version)')"});
}

TEST_F(PluginStore, RepairedPluginIsLoadedAndItsRepairsLogged)
{
    json manifest = with_actions(valid_manifest("com.example.a"), {"com.example.a.good", "com.example.a.bad"});
    manifest["Actions"][1].erase("States");
    user("a.taPlugin", manifest);

    EXPECT_EQ(m_store.load(true, m_dir / "user/a.taPlugin"), "com.example.a");
    EXPECT_EQ(m_log.take("info"), Strings{"com.example.a integrity restored...\n"
                                          "\t...dropped action 'com.example.a.bad' (missing at least one state)\n"});
    EXPECT_NE(m_store.find_action("com.example.a.good", false), nullptr);
    EXPECT_EQ(m_store.find_action("com.example.a.bad", false), nullptr);
}

TEST_F(PluginStore, UnreadableManifestIsAnImportError)
{
    testsupport::write_file(m_dir / "user/a.taPlugin/manifest.json", "{ not json");
    testsupport::write_file(m_dir / "user/b.taPlugin/readme.txt", "no manifest");

    m_store.load_all(true, m_dir / "user");
    EXPECT_TRUE(loaded().empty());
    Strings errors = m_log.take("error");
    std::sort(errors.begin(), errors.end());
    EXPECT_EQ(errors, (Strings{"Import error at '" + (m_dir / "user/a.taPlugin").string() + "'",
                               "Import error at '" + (m_dir / "user/b.taPlugin").string() + "'"}));
}

TEST_F(PluginStore, EveryActionResolvesToItsPluginAndOrigin)
{
    json a = with_actions(valid_manifest("com.example.a"), {"com.example.a.one", "com.example.a.two"});
    a["Name"] = "Alpha";
    a["Version"] = "1.2";
    json b = with_actions(valid_manifest("com.example.b"), {"com.example.b.one"});
    b["Name"] = "Beta";
    b["Version"] = "3.0";
    // An installed first-party plug-in names its own actions, newer than the built-in table.
    json twitch = with_actions(valid_manifest("com.orvane.twitch"), {"com.orvane.twitch.playad"});
    twitch["Name"] = "Twitch";
    twitch["Version"] = "2.5";
    shipped("a.taPlugin", a);
    user("b.taPlugin", b);
    user("twitch.taPlugin", twitch);
    m_store.load_all(false, m_dir / "shipped");
    m_store.load_all(true, m_dir / "user");
    ASSERT_EQ(loaded(), (Strings{"com.example.a", "com.example.b", "com.orvane.twitch"}));

    const struct {
        const char *id;
        const char *uuid, *name, *version;
    } cases[] = {
        {"com.example.a.one", "com.example.a", "Alpha", "1.2"},
        {"com.example.a.two", "com.example.a", "Alpha", "1.2"},
        {"com.example.b.one", "com.example.b", "Beta", "3.0"},
        {"com.orvane.twitch.playad", "com.orvane.twitch", "Twitch", "2.5"},
        {"com.orvane.twitch.viewers", "com.orvane.twitch", "Twitch", "1.0"}, // not installed: from the table
        {"com.xsplit.tactiva.speaker", "com.xsplit.tactiva", "XSplit Controller", "1.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        const auto origin = m_store.find_action_origin(c.id);
        ASSERT_TRUE(origin);
        EXPECT_EQ(origin->UUID, c.uuid);
        EXPECT_EQ(origin->Name, c.name);
        EXPECT_EQ(origin->Version, c.version);
        if (const dom::Action *action = m_store.find_action(c.id, true)) {
            EXPECT_EQ(action->UUID, c.id);
        }
    }
    for (const char *unknown : {"com.tipeeestream.actions.scene", "com.example.c.one", "COM.EXAMPLE.A.ONE", ""}) {
        EXPECT_FALSE(m_store.find_action_origin(unknown)) << unknown;
        EXPECT_EQ(m_store.find_action(unknown, false), nullptr) << unknown;
    }
}

TEST_F(PluginStore, KeepsALocalisedAndAnEnglishRecord)
{
    json manifest = valid_manifest("com.example.a");
    manifest["Name"] = "Counter";
    const fs::path folder = user("a.taPlugin", manifest);
    testsupport::write_file(folder / "de.json", R"({"Name": "Zähler", "com.example.a.press": {"Name": "Drücken"}})");
    m_store.language = "de";
    m_store.load(true, folder);

    ASSERT_EQ(m_store.all_plugins(true).size(), 1u);
    EXPECT_EQ(m_store.all_plugins(true)[0]->Name, "Zähler");
    EXPECT_EQ(m_store.all_plugins(false)[0]->Name, "Counter");
    EXPECT_EQ(m_store.find_action("com.example.a.press", true)->Name, "Drücken");
    EXPECT_EQ(m_store.find_action("com.example.a.press", false)->Name, "Press");
}

TEST_F(PluginStore, RemoveAndClearForgetPluginsAndTheirActions)
{
    const fs::path a = user("a.taPlugin", valid_manifest("com.example.a"));
    user("b.taPlugin", valid_manifest("com.example.b"));
    m_store.load_all(true, m_dir / "user");
    ASSERT_EQ(loaded().size(), 2u);

    m_store.remove("com.example.missing");
    EXPECT_EQ(loaded().size(), 2u);

    m_store.remove("com.example.a");
    EXPECT_EQ(loaded(), Strings{"com.example.b"});
    EXPECT_EQ(m_store.find_action("com.example.a.press", false), nullptr);
    EXPECT_EQ(m_store.load(true, a), "com.example.a"); // reloading after removal works

    m_store.clear();
    EXPECT_TRUE(loaded().empty());
    EXPECT_TRUE(m_store.all_plugins(true).empty());
    EXPECT_EQ(m_store.find_action("com.example.b.press", false), nullptr);
    EXPECT_EQ(m_store.load(true, a), "com.example.a");
}

TEST_F(PluginStore, ReadPluginValidatesWithoutAdding)
{
    json manifest = with_actions(valid_manifest("com.example.a"), {"com.example.a.one", "com.example.a.two"});
    manifest["Actions"][1]["OS"] = {"windows"};
    manifest["OS"][0]["MinimumVersion"] = "99"; // not checked when only reading
    const fs::path folder = user("a.taPlugin", manifest);
    fs::create_directory_symlink(folder, m_dir / "link.taPlugin");

    for (const fs::path &path : {folder, m_dir / "link.taPlugin"}) {
        dom::Plugin plugin;
        ASSERT_TRUE(m_store.read_plugin(true, path, plugin)) << path;
        EXPECT_EQ(plugin.UUID, "com.example.a");
        ASSERT_EQ(plugin.Actions.size(), 1u);
        EXPECT_EQ(plugin.Actions[0].UUID, "com.example.a.one");
    }
    EXPECT_TRUE(loaded().empty());
    EXPECT_EQ(m_store.find_action("com.example.a.one", false), nullptr);

    dom::Plugin plugin;
    EXPECT_FALSE(m_store.read_plugin(true, m_dir / "user", plugin));
    EXPECT_TRUE(m_log.take().empty());

    manifest["Name"] = "";
    const fs::path invalid = user("b.taPlugin", manifest);
    EXPECT_FALSE(m_store.read_plugin(true, invalid, plugin));
    EXPECT_EQ(m_log.take("warning"),
              Strings{"Plugin conflict: 'com.example.a' ('Plugin invalid 'com.example.a': (missing name)')"});
}
