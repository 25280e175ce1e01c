// Readers of outside JSON facing documents nested far too deep, folder chains longer than the
// tree may grow, and plug-in folders whose secrets or protected manifests are hostile.

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/base/util/input_limits.h"
#include "core/model/dom/manifest_files.h"
#include "core/model/dom/plugin_import.h"
#include "core/model/dom/plugin_localization.h"
#include "core/model/dom/profile_folder.h"
#include "core/model/dom/title_style.h"
#include "core/model/packaging/package_info.h"
#include "import_support.h"
#include "support/log_capture.h"
#include "plugins/crypto/plugin_package_keys.h"
#include "support/hostile_json.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::nested_actions_json;
using testsupport::nested_json;

namespace {

constexpr int bomb = 10000;
constexpr const char *too_deep = "nested deeper than 64 levels";

// ---- profile pages ------------------------------------------------------------------------------

const uuids::uuid profile_id = importtest::id("5a3c2b8e-1d4f-4e6a-9b7c-0f1e2d3c4b5a");
const uuids::uuid good_page = importtest::id("11111111-2222-4333-8444-555555555501");
const uuids::uuid hostile_page = importtest::id("11111111-2222-4333-8444-555555555502");

// A page manifest with one key action at 0,0 whose JSON text is given.
std::string page_with_action(const std::string &action)
{
    return R"({"Name":"","Controllers":[{"Type":"Keypad","Actions":{"0,0":)" + action + "}}]}";
}

std::string action_with_settings(const std::string &settings)
{
    return R"({"UUID":"com.example.key","Settings":)" + settings + "}";
}

// A format 3.0 profile listing the given pages; each page's manifest text is given as is.
fs::path write_profile(const fs::path &root, const std::vector<std::pair<uuids::uuid, std::string>> &pages)
{
    const fs::path profile = root / (importtest::upper(profile_id) + ".taProfile");
    json listed = json::array();
    for (const auto &[id, text] : pages) {
        listed.push_back(uuids::to_string(id));
        testsupport::write_file(profile / "Profiles" / importtest::upper(id) / "manifest.json", text);
    }
    importtest::write_json(profile / "manifest.json",
                           {{"Version", "3.0"},
                            {"Name", "Studio"},
                            {"Device", {{"Model", "20GAA9901"}, {"UUID", "DEV1"}}},
                            {"Pages", {{"Current", listed[0]}, {"Pages", listed}}}});
    return profile;
}

const std::string good_page_text = page_with_action(action_with_settings("{}"));

struct PageCase {
    const char *name;
    std::string manifest;
};

class HostilePage : public testing::TestWithParam<PageCase> {};

TEST_P(HostilePage, IsRefusedWithAClearErrorAndTheOtherPagesRead)
{
    testsupport::TempDir root;
    const auto folder = write_profile(root.path(), {{good_page, good_page_text}, {hostile_page, GetParam().manifest}});
    importtest::Records records;

    const auto umbrella = tcv::import_umbrella(folder, tcv::dom::ContentOrigin::outside);

    ASSERT_TRUE(umbrella);
    EXPECT_EQ(umbrella->Pages.Pages, std::vector<uuids::uuid>{good_page});
    const auto errors = records.messages("error", "ERROR JSON: ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(too_deep), std::string::npos) << errors[0];
    EXPECT_TRUE(fs::exists(folder / "Profiles" / importtest::upper(hostile_page) / "manifest.json"))
        << "an unreadable page is left where it is";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostilePage,
    testing::Values(PageCase{"controllers", R"({"Name":"","Controllers":)" + nested_json(bomb, '[') + "}"},
                    PageCase{"settings", page_with_action(action_with_settings(nested_json(bomb, '{')))},
                    PageCase{"child_actions", page_with_action(nested_actions_json(bomb))},
                    PageCase{"array_bomb", nested_json(100000, '[')},
                    PageCase{"one_level_too_deep",
                             page_with_action(action_with_settings(nested_json(tcv::limits::json_depth - 4, '{')))}),
    [](const auto &info) { return info.param.name; });

int action_depth(const tcv::dom::Action &action)
{
    int depth = 0;
    for (const tcv::dom::Action *each = &action; !each->Actions.empty(); each = &each->Actions.front())
        ++depth;
    return depth;
}

int json_depth(const json &value)
{
    int depth = 0;
    for (const json *each = &value; each->is_structured() && !each->empty(); each = &*each->begin())
        ++depth;
    return depth;
}

TEST(HostilePageLimits, DocumentsRightAtTheLimitStillRead)
{
    // The page's own object, its controllers, one controller, its actions and the action take five
    // levels, so the settings may take the rest; each child action takes two.
    const int settings_levels = tcv::limits::json_depth - 5;
    const int child_levels = (tcv::limits::json_depth - 5) / 2;
    testsupport::TempDir root;
    const auto folder = write_profile(
        root.path(), {{good_page, page_with_action(action_with_settings(nested_json(settings_levels, '{')))},
                      {hostile_page, page_with_action(nested_actions_json(child_levels))}});

    const auto umbrella = tcv::import_umbrella(folder, tcv::dom::ContentOrigin::outside);

    ASSERT_TRUE(umbrella);
    ASSERT_EQ(umbrella->Pages.Pages.size(), 2u);
    const auto &action = [&](const uuids::uuid &page) -> const tcv::dom::Action & {
        return umbrella->Pages.profiles.at(page).Controllers.begin()->second.Actions.begin()->second;
    };
    EXPECT_EQ(json_depth(action(good_page).Settings), settings_levels);
    EXPECT_EQ(action_depth(action(hostile_page)), child_levels);
}

// ---- folder chains ------------------------------------------------------------------------------

uuids::uuid chain_folder(int i)
{
    return importtest::id(("22222222-2222-4333-8444-" + std::to_string(100000000000 + i)).c_str());
}

int folder_depth(const tcv::dom::Profile &page)
{
    int depth = 0;
    for (const tcv::dom::Profile *each = &page; !each->children.empty(); each = &each->children.begin()->second)
        ++depth;
    return depth;
}

std::size_t manifests_below(const fs::path &root)
{
    std::size_t count = 0;
    for (const auto &entry : fs::recursive_directory_iterator(root))
        count += entry.path().filename() == "manifest.json";
    return count;
}

TEST(FolderChain, LongerThanTheBoundIsCutWithAWarningAndNothingLost)
{
    // The page opens folder 0, each folder opens the next: a chain of separate, small files.
    const int length = tcv::limits::folder_depth + 6;
    const auto opener = [](const uuids::uuid &target) {
        return json{{"Name", ""},
                    {"Controllers", json::array({{{"Type", "Keypad"},
                                                  {"Actions", {{"0,0", importtest::folder_action(target)}}}}})}}
            .dump();
    };
    std::vector<std::pair<uuids::uuid, std::string>> pages{{good_page, opener(chain_folder(0))}};
    testsupport::TempDir root;
    const auto folder = write_profile(root.path(), pages);
    for (int i = 0; i < length; ++i)
        testsupport::write_file(folder / "Profiles" / importtest::upper(chain_folder(i)) / "manifest.json",
                                i + 1 < length ? opener(chain_folder(i + 1)) : good_page_text);
    importtest::Records records;

    const auto umbrella = tcv::import_umbrella(folder, tcv::dom::ContentOrigin::outside);

    ASSERT_TRUE(umbrella);
    EXPECT_EQ(folder_depth(umbrella->Pages.profiles.at(good_page)), tcv::limits::folder_depth);
    EXPECT_EQ(records.messages("warning", "Refuse folder").size(), 1u);
    // The folders beyond the bound are set aside like other unreachable pages, never deleted.
    EXPECT_EQ(manifests_below(root.path()), std::size_t(length + 2));
}

// ---- other readers --------------------------------------------------------------------------

TEST(HostileDocuments, SmallReadersRefuseDepthBombs)
{
    const std::string bomb_text = R"({"FormatVersion":2,"DeviceSettings":)" + nested_json(100000, '[') + "}";
    EXPECT_THROW(tcv::packaging::parse_package_info(bomb_text), json::parse_error);
    EXPECT_EQ(tcv::packaging::parse_package_info(R"({"FormatVersion":2,"DeviceSettings":)"
                                                 + nested_json(tcv::limits::json_depth - 1, '[') + "}")
                  .format_version,
              2u);
    EXPECT_FALSE(tcv::TitleStyle::from_json_text(nested_json(100000, '{')));
}

TEST(HostileDocuments, ManifestFilesRefuseDepthBombsAndOversizedFiles)
{
    testsupport::TempDir dir;
    testsupport::write_file(dir / "deep.json", nested_json(100000, '{'));
    try {
        tcv::dom::read_json_file(dir / "deep.json");
        ADD_FAILURE() << "a depth bomb was read";
    } catch (const json::parse_error &e) {
        EXPECT_NE(std::string(e.what()).find(too_deep), std::string::npos) << e.what();
    }

    // Sparse: the size is refused before a byte of it is read.
    testsupport::write_file(dir / "big.json", "{}");
    fs::resize_file(dir / "big.json", tcv::limits::manifest_bytes + 1);
    EXPECT_THROW(tcv::dom::read_json_file(dir / "big.json"), std::ios_base::failure);
}

// ---- plug-in folders ------------------------------------------------------------------------

class HostilePlugin : public testing::Test {
protected:
    fs::path folder() const { return m_root / "com.example.counter.taPlugin"; }
    void write(const fs::path &relative, const std::string &bytes) const
    {
        testsupport::write_file(folder() / relative, bytes);
    }

    testsupport::TempDir m_root;
};

TEST_F(HostilePlugin, DepthBombsInManifestsAreRefusedWithOneError)
{
    TestPackageKeys keys;
    const std::string deep = R"({"Name":"x","Actions":[{"UUID":"a","Settings":)" + nested_json(bomb, '{') + "}]}";
    for (const auto &manifest : {deep, keys.package(deep)}) {
        write("manifest.json", manifest);
        testsupport::LogScope log;
        EXPECT_FALSE(tcv::dom::plugin::import_plugin(folder(), true));
        EXPECT_EQ(log.count(too_deep), 1u) << log.text();

        const std::span bytes(reinterpret_cast<const std::uint8_t *>(manifest.data()), manifest.size());
        EXPECT_FALSE(tcv::dom::plugin::import_plugin(bytes, true));
    }
}

TEST_F(HostilePlugin, ADeepLocalizationLeavesThePluginAsItWas)
{
    write("manifest.json", R"({"Name":"Counter"})");
    write("de.json", R"({"Name":)" + nested_json(bomb, '[') + "}");
    const auto plugin = tcv::dom::plugin::import_plugin(folder(), true);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(tcv::dom::plugin::localize_plugin(*plugin, "de").Name, "Counter");
}

TEST_F(HostilePlugin, SecretsAreReadOnlyFromARegularFileInsideTheFolder)
{
    write("manifest.json", R"({"Name":"Counter"})");
    testsupport::write_file(m_root / "elsewhere.json", R"({"token":"outside"})");
    const auto secrets = folder() / "secrets.json";
    const struct {
        const char *name;
        std::function<void()> make;
    } cases[] = {
        {"link out of the folder", [&] { fs::create_symlink(m_root / "elsewhere.json", secrets); }},
        {"relative link out", [&] { fs::create_symlink("../elsewhere.json", secrets); }},
        {"folder", [&] { fs::create_directory(secrets); }},
        {"fifo", [&] { ASSERT_EQ(::mkfifo(secrets.c_str(), 0600), 0); }},
        {"depth bomb", [&] { write("secrets.json", nested_json(bomb, '{')); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(secrets);
        c.make();
        testsupport::LogScope log;
        const auto plugin = tcv::dom::plugin::import_plugin(folder(), true);
        ASSERT_TRUE(plugin) << log.text();
        ASSERT_TRUE(plugin->secrets);
        EXPECT_TRUE(plugin->secrets->value().is_null());
        EXPECT_EQ(log.count("Failed to load secrets at " + secrets.string()), 1u) << log.text();
    }

    // A link to a file inside the folder is as good as the file; shipped plug-ins are not held in.
    fs::remove_all(secrets);
    write("keys/real.json", R"({"token":"inside"})");
    fs::create_symlink("keys/real.json", secrets);
    EXPECT_EQ(tcv::dom::plugin::import_plugin(folder(), true)->secrets->value(), json({{"token", "inside"}}));
    fs::remove(secrets);
    fs::create_symlink(m_root / "elsewhere.json", secrets);
    EXPECT_EQ(tcv::dom::plugin::import_plugin(folder(), false)->secrets->value(), json({{"token", "outside"}}));
}

TEST_F(HostilePlugin, UnreadableSecretTextNeverReachesTheLog)
{
    TestPackageKeys keys;
    // The parser's own message would quote the string it stopped in: the secret itself.
    const std::string broken = "{\"Name\":\"Counter\",\"Secrets\":{\"api\":\"hunter2-\x01\"}}";
    write("manifest.json", keys.package(broken));
    {
        testsupport::LogScope log;
        EXPECT_FALSE(tcv::dom::plugin::import_plugin(folder(), true));
        const std::string text = log.text();
        EXPECT_EQ(log.count("ERROR JSON: "), 1u) << text;
        EXPECT_NE(text.find((folder() / "manifest.json").string()), std::string::npos) << text;
        EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
    }
    {
        const std::string bytes = keys.package(broken);
        testsupport::LogScope log;
        EXPECT_FALSE(tcv::dom::plugin::import_plugin(
            std::span(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()), true));
        EXPECT_EQ(log.text().find("hunter2"), std::string::npos) << log.text();
    }

    write("manifest.json", R"({"Name":"Counter"})");
    write("secrets.json", "{\"api\":\"hunter2-\x01\"}");
    testsupport::LogScope log;
    ASSERT_TRUE(tcv::dom::plugin::import_plugin(folder(), true));
    EXPECT_EQ(log.count("Failed to load secrets at"), 1u) << log.text();
    EXPECT_EQ(log.text().find("hunter2"), std::string::npos) << log.text();
}

} // namespace
