// Manifest files on disk, the profile and page manifest writers and their readers.
#include <functional>

#include <gtest/gtest.h>

#include "core/model/dom/coordinates_json.h"
#include "core/model/dom/manifest_files.h"
#include "core/model/dom/manifest_readers.h"
#include "core/model/dom/page_manifest_json.h"
#include "core/model/dom/profile_manifest_json.h"
#include "import_support.h"

using namespace importtest;
using tcv::Coordinates;

namespace {

tcv::dom::Umbrella read_umbrella(const json &j)
{
    tcv::dom::Umbrella umbrella;
    tcv::dom::from_json(j, umbrella);
    return umbrella;
}

tcv::dom::Profile read_page(const json &j)
{
    tcv::dom::Profile page;
    tcv::dom::from_json(j, page);
    return page;
}

json written(const auto &record)
{
    json j;
    tcv::dom::to_json(j, record);
    return j;
}

} // namespace

// ---- files ------------------------------------------------------------------------------------

TEST(ImportManifestFiles, WritesCompactOrIndentedUtf8WithSortedMembers)
{
    testsupport::TempDir dir;
    const json value{{"b", 1}, {"Name", "Büro"}, {"a", json::array({1, 2})}};

    tcv::dom::write_json_file(value, dir / "compact.json", 0);
    tcv::dom::write_json_file(value, dir / "pretty.json", 2);

    EXPECT_EQ(testsupport::read_file(dir / "compact.json"), "{\"Name\":\"Büro\",\"a\":[1,2],\"b\":1}");
    EXPECT_EQ(testsupport::read_file(dir / "pretty.json"),
              "{\n  \"Name\": \"Büro\",\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": 1\n}");
    EXPECT_EQ(tcv::dom::read_json_file(dir / "pretty.json"), value);
    EXPECT_FALSE(fs::exists(dir / "pretty.json.tmp"));
}

TEST(ImportManifestFiles, TextThatIsNotUtf8FailsAndLeavesTheFile)
{
    testsupport::TempDir dir;
    testsupport::write_file(dir / "m.json", "{\"old\":true}");

    EXPECT_THROW(tcv::dom::write_json_file(json{{"Name", "\xff\xfe"}}, dir / "m.json", 0), json::type_error);

    EXPECT_EQ(testsupport::read_file(dir / "m.json"), "{\"old\":true}");
}

TEST(ImportManifestFiles, ReadFallsBackToTheBackupAndReportsTheFilesOwnError)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "manifest.json";

    testsupport::write_file(file, "{\"a\": ");
    testsupport::write_file(dir / "manifest.json.bak", "{\"a\": 1}");
    EXPECT_EQ(tcv::dom::read_json_file(file), json({{"a", 1}}));

    // An unreadable file (here a folder) with a good backup.
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_EQ(tcv::dom::read_json_file(file), json({{"a", 1}}));
    fs::remove(file);

    testsupport::write_file(file, "[1, 2");
    testsupport::write_file(dir / "manifest.json.bak", "nonsense");
    try {
        tcv::dom::read_json_file(file);
        ADD_FAILURE() << "no error";
    } catch (const json::parse_error &e) {
        EXPECT_EQ(e.byte, 5u) << e.what(); // the end of the file's text, not the backup's "n"
    }

    EXPECT_THROW(tcv::dom::read_json_file(dir / "missing.json"), std::ios_base::failure);
}

// ---- position keys ----------------------------------------------------------------------------

TEST(ImportManifestJson, PositionKeys)
{
    const struct {
        json key;
        Coordinates expected;
    } cases[] = {
        {"3,1", {3, 1}},  {"-1,2", {-1, 2}}, {"3x,1", {3, 1}},     {"3,1,2", {3, 1}},
        {"10,0", {10, 0}}, {"3", {-1, -1}},  {"a,1", {-1, -1}},    {" 3,1", {-1, -1}},
        {"3, 1", {-1, -1}}, {3, {-1, -1}},   {"+3,1", {-1, -1}},   {"3000000000,1", {-1, -1}},
        {"", {-1, -1}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.key.get<Coordinates>(), c.expected) << c.key;
    }
}

// ---- profile manifest ----------------------------------------------------------------------------

TEST(ImportManifestJson, ProfileManifestCarriesOnlyTheMembersThatAreSet)
{
    tcv::dom::Umbrella umbrella;
    umbrella.Name = "Stream ä";
    umbrella.Pages.Pages = {Sample::page1};
    umbrella.Pages.Current = Sample::page1;

    const json minimal = written(umbrella);
    EXPECT_EQ(minimal, json::parse(R"({"Version": "3.0", "Name": "Stream ä", "Device": {"Model": "", "UUID": ""},
        "Pages": {"Current": "11111111-2222-4333-8444-555555555501",
                  "Default": "00000000-0000-0000-0000-000000000000",
                  "Pages": ["11111111-2222-4333-8444-555555555501"]}})"));

    umbrella.ReadOnly = false;
    umbrella.AppIdentifier = "com.example.app";
    umbrella.Backgrounds[tcv::Controller::Keypad] = "/p/Images/key.png";
    umbrella.Backgrounds[tcv::Controller::Encoder] = "/p/Images/dial.png";
    umbrella.Backgrounds[tcv::Controller(0)] = "/p/Images/other.png";
    const json full = written(umbrella);
    EXPECT_EQ(full["ReadOnly"], false);
    EXPECT_EQ(full["AppIdentifier"], "com.example.app");
    EXPECT_EQ(full["Backgrounds"], json({{"Keypad", "Images/key.png"}, {"Encoder", "Images/dial.png"}}));
    EXPECT_FALSE(full.contains("PreconfiguredName"));
}

TEST(ImportManifestJson, ProfileManifestReaderIsLenient)
{
    EXPECT_EQ(written(read_umbrella(json::array())), written(tcv::dom::Umbrella{}));

    const struct {
        const char *name;
        json manifest;
        std::function<void(const tcv::dom::Umbrella &)> check;
    } cases[] = {
        {"read-only true", {{"ReadOnly", true}}, [](const auto &u) { EXPECT_EQ(u.ReadOnly, true); }},
        {"read-only text", {{"ReadOnly", "true"}}, [](const auto &u) { EXPECT_FALSE(u.ReadOnly); }},
        {"read-only number", {{"ReadOnly", 1}}, [](const auto &u) { EXPECT_FALSE(u.ReadOnly); }},
        {"empty app", {{"AppIdentifier", ""}}, [](const auto &u) { EXPECT_FALSE(u.AppIdentifier); }},
        {"device members one by one", {{"Device", {{"Model", 5}, {"UUID", "D"}}}},
         [](const auto &u) {
             EXPECT_EQ(u.Device.Model, "");
             EXPECT_EQ(u.Device.UUID, "D");
         }},
        {"page list with a number", {{"Pages", {{"Pages", {"11111111-2222-4333-8444-555555555501", 3}}}}},
         [](const auto &u) { EXPECT_TRUE(u.Pages.Pages.empty()); }},
        {"page list with a text that is no UUID", {{"Pages", {{"Pages", {"page one"}}}}},
         [](const auto &u) { EXPECT_EQ(u.Pages.Pages, std::vector{uuids::uuid()}); }},
        {"current page in braces and upper case",
         {{"Pages", {{"Current", "{11111111-2222-4333-8444-5555555555F0}"}, {"Default", 7}}}},
         [](const auto &u) {
             EXPECT_EQ(u.Pages.Current, Sample::folder_f);
             EXPECT_TRUE(u.Pages.Default.is_nil());
         }},
        {"a background that is no text", {{"Backgrounds", {{"Keypad", "Images/a.png"}, {"Encoder", 1}}}},
         [](const auto &u) { EXPECT_TRUE(u.Backgrounds.empty()); }},
        {"a background of no kind", {{"Backgrounds", {{"Keypad", "Images/a.png"}, {"Wall", "Images/w.png"}}}},
         [](const auto &u) {
             EXPECT_EQ(u.Backgrounds.size(), 2u);
             EXPECT_EQ(u.Backgrounds.at(tcv::Controller::Keypad), "Images/a.png");
             EXPECT_EQ(u.Backgrounds.at(tcv::Controller(0)), "Images/w.png");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.check(read_umbrella(c.manifest));
    }
}

// ---- page manifest and controllers -------------------------------------------------------------

TEST(ImportManifestJson, PageManifestForms)
{
    tcv::dom::Profile page;
    page.Name = "Main";
    EXPECT_EQ(written(page), json::parse(R"({"Name": "Main", "Icon": "", "Controllers": []})"));

    page.Icon = "/p/Images/icon.png";
    auto &keypad = page.Controllers[tcv::Controller::Keypad];
    keypad.Type = tcv::Controller::Keypad;
    keypad.Background = "/p/Images/bg.png";
    keypad.Routers[{1, 0}] = {2, 0};
    keypad.Actions[{3, 1}] = tcv::dom::Action("com.example.a");
    keypad.Actions[{-1, 2}] = tcv::dom::Action("com.example.lost");
    auto &odd = page.Controllers[tcv::Controller(5)];
    odd.Type = tcv::Controller(5);

    const json j = written(page);
    EXPECT_EQ(j["Icon"], "Images/icon.png");
    ASSERT_EQ(j["Controllers"].size(), 2u);
    const json &k = j["Controllers"][0];
    EXPECT_EQ(k["Type"], "Keypad");
    EXPECT_EQ(k["Background"], "Images/bg.png");
    EXPECT_EQ(k["Routers"], json({{"1,0", "2,0"}}));
    EXPECT_TRUE(k["Actions"].contains("3,1"));
    EXPECT_TRUE(k["Actions"].contains("invalid"));
    EXPECT_EQ(j["Controllers"][1], json::parse(R"({"Type": "{Invalid}", "Actions": null})"));

    // Read back: the action at a position that does not read is dropped, the odd kind reads as 0.
    const auto back = read_page(j);
    EXPECT_EQ(back.Name, "Main");
    ASSERT_EQ(back.Controllers.size(), 2u);
    const auto &kb = back.Controllers.at(tcv::Controller::Keypad);
    EXPECT_EQ(kb.Actions.size(), 1u);
    EXPECT_EQ(kb.Actions.at({3, 1}).UUID, "com.example.a");
    EXPECT_EQ((kb.Routers.at({1, 0})), (Coordinates{2, 0}));
    EXPECT_TRUE(back.Controllers.at(tcv::Controller(0)).Actions.empty());
}

TEST(ImportManifestJson, ControllerListReading)
{
    const json page = json::parse(R"({"Icon": "Images\\icon.png", "Controllers": [
        {"Type": "Keypad", "Background": "Images\\bg.png",
         "Actions": {"1,2": {"UUID": "com.example.later"}, "01,2": {"UUID": "com.example.earlier"}},
         "Routers": {"0,0": "bad"}},
        {"Type": "Keypad", "Actions": {"0,0": {"UUID": "com.example.second.keypad"}}},
        {"Type": "Encoder", "Actions": null, "Routers": null}]})");

    const auto controllers = tcv::dom::read_controllers(page);
    ASSERT_EQ(controllers.size(), 3u);
    EXPECT_EQ(controllers[0].Background, "Images/bg.png");
    ASSERT_EQ(controllers[0].Actions.size(), 1u);
    EXPECT_EQ(controllers[0].Actions.at({1, 2}).UUID, "com.example.later");
    EXPECT_EQ((controllers[0].Routers.at({0, 0})), (Coordinates{-1, -1}));
    EXPECT_TRUE(controllers[2].Actions.empty());

    const auto read = read_page(page);
    EXPECT_EQ(read.Icon, "Images/icon.png");
    EXPECT_EQ(read.Controllers.size(), 2u);
    EXPECT_EQ(read.Controllers.at(tcv::Controller::Keypad).Actions.at({1, 2}).UUID, "com.example.later");

    const std::vector<tcv::dom::Controller> fallback(1);
    EXPECT_EQ(tcv::dom::read_controllers(json::object(), fallback).size(), 1u);
    const struct {
        json page;
        int id;
    } errors[] = {
        {json::array(), 306},
        {{{"Controllers", json::object()}}, 302},
        {{{"Controllers", {5}}}, 306},
        {{{"Controllers", {{{"Type", 1}}}}}, 302},
        {{{"Controllers", {{{"Routers", {{"0,0", 3}}}}}}}, 302},
    };
    for (const auto &e : errors) {
        try {
            tcv::dom::read_controllers(e.page);
            ADD_FAILURE() << e.page;
        } catch (const json::type_error &error) {
            EXPECT_EQ(error.id, e.id) << e.page;
        }
        EXPECT_TRUE(read_page(e.page).Controllers.empty()) << e.page;
    }
}
