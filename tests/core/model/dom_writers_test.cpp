// The profile, page and action writers: exact text of the written manifests, the members written
// under each condition and the text forms of the document enumerations.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/model/dom/action.h"
#include "core/model/dom/controller_kind.h"
#include "core/model/dom/coordinates_json.h"
#include "core/model/dom/page_manifest_json.h"
#include "core/model/dom/platform.h"
#include "core/model/dom/profile_folder.h"
#include "core/model/dom/profile_manifest_json.h"
#include "core/model/dom/title_style.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using nlohmann::json;
using tcv::Coordinates;
namespace dom = tcv::dom;

namespace {

const tcv::options_t readable{8};

uuids::uuid id(const char *text)
{
    return *uuids::uuid::from_string(text);
}

const uuids::uuid page1 = id("11111111-2222-4333-8444-555555555501");
const uuids::uuid page2 = id("11111111-2222-4333-8444-555555555502");
const uuids::uuid default_page = id("11111111-2222-4333-8444-5555555555d0");

std::string profile_text(const dom::Umbrella &umbrella, tcv::options_t options)
{
    EXPECT_TRUE(tcv::export_umbrella(umbrella, options));
    return testsupport::read_file(umbrella.folder / "manifest.json");
}

std::string page_text(const dom::Profile &page, tcv::options_t options)
{
    EXPECT_TRUE(tcv::export_profile(page, options));
    return testsupport::read_file(page.folder / "manifest.json");
}

dom::Action plain(const std::string &type)
{
    return dom::Action(type);
}

// An action with every member of the stored form set, a routine with one (empty) state among its
// children.
dom::Action full_action(const fs::path &images)
{
    dom::Action a("com.orvane.tactiva.multiactions.routine");
    a.Name = "Scene";
    a.ActionID = id("a1a1a1a1-0000-4000-8000-000000000001");
    a.Plugin = dom::ActionOrigin{"com.example.plugin", "Example", "1.2"};
    a.LinkedTitle = true;
    a.State = 1;
    a.permanentUUID = id("cccccccc-0000-4000-8000-000000000001");
    a.Settings = {{"mode", 2}, {"label", "ä"}};
    a.Resources["sound"] = id("bbbbbbbb-0000-4000-8000-000000000001");
    a.Resources["icon"] = id("bbbbbbbb-0000-4000-8000-000000000002");
    a.AutoExit = dom::AutoExit{true, 5'000'000'000};
    a.OverrideState = 0;
    a.MultiActionDelays = dom::MultiActionDelays{100, 250};
    a.UserInput = "typed";
    a.GenerationID = "gen-7";

    tcv::TitleStyle style;
    style.alignment = tcv::TitleAlignment::middle;
    style.color = "#ff0000";
    style.font_family = "Inter";
    style.font_style = "Bold";
    style.font_size = 14;
    style.underline = true;
    style.outline_thickness = 1;
    style.show_title = true;
    a.States.resize(2);
    a.States[0].Image = (images / "on.png").string();
    a.States[0].Title = "On";
    a.States[0].Style = style;

    dom::Action leaf("com.example.leaf");
    leaf.ActionID = id("a1a1a1a1-0000-4000-8000-000000000002");
    dom::Action routine;
    routine.States.resize(1);
    routine.Actions.push_back(leaf);
    a.Actions.push_back(routine);
    return a;
}

} // namespace

// ---- profile manifest --------------------------------------------------------------------------

TEST(DomWriters, ProfileManifestText)
{
    testsupport::TempDir dir;
    dom::Umbrella umbrella;
    umbrella.folder = dir.path();
    EXPECT_EQ(profile_text(umbrella, {}),
              R"({"Device":{"Model":"","UUID":""},"Name":"","Pages":{"Current":"00000000-0000-0000-0000-000000000000",)"
              R"("Default":"00000000-0000-0000-0000-000000000000","Pages":[]},"Version":"3.0"})");
    EXPECT_EQ(profile_text(umbrella, readable), R"({
  "Device": {
    "Model": "",
    "UUID": ""
  },
  "Name": "",
  "Pages": {
    "Current": "00000000-0000-0000-0000-000000000000",
    "Default": "00000000-0000-0000-0000-000000000000",
    "Pages": []
  },
  "Version": "3.0"
})");

    const fs::path images = dir / "Images";
    umbrella.Name = "Studio ü";
    umbrella.Device = {"20GAA9901", "DEV-1"};
    umbrella.Pages.Pages = {page1, page2};
    umbrella.Pages.Current = page2;
    umbrella.Pages.Default = default_page;
    umbrella.AppIdentifier = "com.example.app";
    umbrella.ReadOnly = false;
    umbrella.InstalledByPluginUUID = "com.example.plugin";
    umbrella.PreconfiguredName = "Preset";
    umbrella.Backgrounds[tcv::Controller::Quil] = (images / "quil.png").string();
    umbrella.Backgrounds[tcv::Controller::Keypad] = (images / "key.png").string();
    umbrella.Backgrounds[tcv::Controller::Encoder] = (images / "dial.png").string();
    // Kinds the format has no name for would otherwise be written as "Keypad".
    umbrella.Backgrounds[tcv::Controller(0)] = (images / "zero.png").string();
    umbrella.Backgrounds[tcv::Controller::Bessa] = (images / "bessa.png").string();

    EXPECT_EQ(profile_text(umbrella, {}),
              R"({"AppIdentifier":"com.example.app","Backgrounds":{"Encoder":"Images/dial.png","Keypad":"Images/key.png",)"
              R"("Quil":"Images/quil.png"},"Device":{"Model":"20GAA9901","UUID":"DEV-1"},)"
              R"("InstalledByPluginUUID":"com.example.plugin","Name":"Studio ü","Pages":{)"
              R"("Current":"11111111-2222-4333-8444-555555555502","Default":"11111111-2222-4333-8444-5555555555d0",)"
              R"("Pages":["11111111-2222-4333-8444-555555555501","11111111-2222-4333-8444-555555555502"]},)"
              R"("PreconfiguredName":"Preset","ReadOnly":false,"Version":"3.0"})");
}

TEST(DomWriters, BackgroundsOfUnnamedKindsAreLeftOut)
{
    dom::Umbrella umbrella;
    umbrella.Backgrounds[tcv::Controller(0)] = "/p/Images/zero.png";
    umbrella.Backgrounds[tcv::Controller::Bessa] = "/p/Images/bessa.png";
    json j;
    dom::to_json(j, umbrella);
    EXPECT_FALSE(j.contains("Backgrounds")) << j;

    umbrella.Backgrounds[tcv::Controller::Encoder] = "/p/Images/dial.png";
    dom::to_json(j, umbrella);
    EXPECT_EQ(j["Backgrounds"], json({{"Encoder", "Images/dial.png"}}));
}

TEST(DomWriters, CopyWithoutPagesKeepsEverythingElse)
{
    dom::Umbrella umbrella;
    umbrella.folder = "/store/X.taProfile";
    umbrella.UUID = uuids::random_uuid();
    umbrella.Name = "N";
    umbrella.Pages.Pages = {page1};
    umbrella.Pages.Current = page1;
    umbrella.Pages.Default = default_page;
    umbrella.Pages.profiles[page1].UUID = page1;
    umbrella.Backgrounds[tcv::Controller::Keypad] = "/store/X.taProfile/Images/k.png";
    umbrella.ReadOnly = true;
    umbrella.PreconfiguredName = "P";

    const auto copy = dom::copy_umbrella_without_pages(umbrella);
    EXPECT_TRUE(copy.Pages.profiles.empty());
    EXPECT_EQ(copy.UUID, umbrella.UUID);
    EXPECT_EQ(copy.folder, umbrella.folder);
    EXPECT_EQ(copy.Pages.Pages, umbrella.Pages.Pages);
    json a, b;
    dom::to_json(a, umbrella);
    dom::to_json(b, copy);
    EXPECT_EQ(a, b);
}

// ---- page manifest -----------------------------------------------------------------------------

TEST(DomWriters, PageManifestTextWithEveryControllerKind)
{
    testsupport::TempDir dir;
    const fs::path images = dir / "Images";
    dom::Profile page;
    page.folder = dir.path();
    page.UUID = page1;
    page.Name = "Main";
    page.Icon = (images / "icon.png").string();

    auto &keypad = page.Controllers[tcv::Controller::Keypad];
    keypad.Type = tcv::Controller::Keypad;
    keypad.Background = (images / "grid.png").string();
    keypad.Routers[{1, 0}] = {2, 0};
    keypad.Actions[{0, 1}] = full_action(images);
    keypad.Actions[{10, 0}] = plain("com.example.ten");
    dom::Action bare;
    bare.UUID = "com.example.two"; // no state, settings never set
    keypad.Actions[{2, 0}] = bare;

    auto &encoder = page.Controllers[tcv::Controller::Encoder];
    encoder.Type = tcv::Controller::Encoder;
    dom::Action dial("com.example.dial");
    dial.States[0].Title = "";
    dial.Encoder = dom::ActionEncoder{};
    dial.Encoder->Icon = (images / "dial.png").string();
    dial.Encoder->background = (images / "strip.png").string();
    dial.Encoder->IconVisible = false;
    encoder.Actions[{0, 0}] = dial;

    page.Controllers[tcv::Controller::Quil].Type = tcv::Controller::Quil;
    page.Controllers[tcv::Controller::Bessa].Type = tcv::Controller::Bessa;

    const std::string leaf = R"({"ActionID":"a1a1a1a1-0000-4000-8000-000000000002","LinkedTitle":false,"Name":"",)"
                             R"("Resources":null,"Settings":{},"State":0,"States":[{}],"UUID":"com.example.leaf"})";
    const std::string full =
        R"({"ActionID":"a1a1a1a1-0000-4000-8000-000000000001","Actions":[{"Actions":[)" + leaf +
        R"(]}],"AutoExit":{"Delay":5000000000,"Enabled":true},"GenerationID":"gen-7",)"
        R"("LinkedTitle":true,"MultiActionDelays":{"Delay1":100,"Delay2":250},"Name":"Scene","OverrideState":0,)"
        R"("Plugin":{"Name":"Example","UUID":"com.example.plugin","Version":"1.2"},)"
        R"("Resources":{"icon":"bbbbbbbb-0000-4000-8000-000000000002","sound":"bbbbbbbb-0000-4000-8000-000000000001"},)"
        R"("Settings":{"label":"ä","mode":2},"State":1,"States":[{"FontFamily":"Inter","FontSize":14,)"
        R"("FontStyle":"Bold","FontUnderline":true,"Image":"Images/on.png","OutlineThickness":1,"ShowTitle":true,)"
        R"("Title":"On","TitleAlignment":"middle","TitleColor":"#ff0000"},{}],)"
        R"("UUID":"com.orvane.tactiva.multiactions.routine","UserInput":"typed",)"
        R"("permanentUUID":"cccccccc-0000-4000-8000-000000000001"})";
    const std::string ten = R"({"ActionID":"00000000-0000-0000-0000-000000000000","LinkedTitle":false,"Name":"",)"
                            R"("Resources":null,"Settings":{},"State":0,"States":[{}],"UUID":"com.example.ten"})";
    const std::string two = R"({"ActionID":"00000000-0000-0000-0000-000000000000","LinkedTitle":false,"Name":"",)"
                            R"("Resources":null,"Settings":null,"State":0,"States":[],"UUID":"com.example.two"})";
    const std::string dial_text =
        R"({"ActionID":"00000000-0000-0000-0000-000000000000",)"
        R"("Encoder":{"Icon":"Images/dial.png","IconVisible":false,"background":"Images/strip.png"},)"
        R"("LinkedTitle":false,"Name":"","Resources":null,"Settings":{},"State":0,"States":[{"Title":""}],)"
        R"("UUID":"com.example.dial"})";

    // Position keys in byte order: "0,1" before "10,0" before "2,0".
    const std::string expected =
        R"({"Controllers":[{"Actions":{"0,1":)" + full + R"(,"10,0":)" + ten + R"(,"2,0":)" + two +
        R"(},"Background":"Images/grid.png","Routers":{"1,0":"2,0"},"Type":"Keypad"},)"
        R"({"Actions":{"0,0":)" + dial_text + R"(},"Type":"Encoder"},)"
        R"({"Actions":null,"Type":"Quil"},{"Actions":null,"Type":"{Invalid}"}],)"
        R"("Icon":"Images/icon.png","Name":"Main"})";
    EXPECT_EQ(page_text(page, {}), expected);
}

TEST(DomWriters, ReadablePageTextCarriesTheUuidFirst)
{
    testsupport::TempDir dir;
    dom::Profile page;
    page.folder = dir.path();
    page.UUID = page1;
    page.Name = "Main";
    page.Controllers[tcv::Controller::Quil].Type = tcv::Controller::Quil;
    EXPECT_EQ(page_text(page, readable), R"({
  "$uuid": "11111111-2222-4333-8444-555555555501",
  "Controllers": [
    {
      "Actions": null,
      "Type": "Quil"
    }
  ],
  "Icon": "",
  "Name": "Main"
})");
    page.Controllers.clear();
    EXPECT_EQ(page_text(page, {}), R"({"Controllers":[],"Icon":"","Name":"Main"})");
}

// ---- action record -----------------------------------------------------------------------------

// A routine (an action without identifier) is stored as its children alone, whatever else the
// record carries in memory.
TEST(DomWriters, RoutinesAreWrittenAsTheirActionsOnly)
{
    dom::Action converted; // as the oldest format's routines come in: one empty default state
    converted.States.resize(1);
    converted.Actions.push_back(plain("com.example.a"));
    dom::Action cluttered = converted;
    cluttered.States[0].Title = "no place in the form";
    cluttered.Name = "nor this";
    cluttered.Settings = json{{"x", 1}};
    cluttered.State = 1;

    const std::string child = json(plain("com.example.a")).dump();
    const struct {
        const char *name;
        dom::Action routine;
        std::string text;
    } cases[] = {
        {"empty", dom::Action{}, R"({"Actions":[]})"},
        {"converted", converted, R"({"Actions":[)" + child + "]}"},
        {"cluttered", cluttered, R"({"Actions":[)" + child + "]}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(json(c.routine).dump(), c.text);
    }
}

// Both the plain form and the older form with states read as a routine with its children; written
// again, either comes out in the plain form.
TEST(DomWriters, RoutinesOfEitherFormReadAndWriteBackPlain)
{
    const json leaf = json(plain("com.example.a"));
    const json plain_form{{"Actions", {leaf}}};
    const json older_form{{"Actions", {leaf}}, {"States", json::parse(R"([{}])")}};
    for (const json &stored : {plain_form, older_form}) {
        SCOPED_TRACE(stored.dump());
        const auto routine = stored.get<dom::Action>();
        EXPECT_TRUE(routine.UUID.empty());
        ASSERT_EQ(routine.Actions.size(), 1u);
        EXPECT_EQ(routine.Actions[0].UUID, "com.example.a");
        EXPECT_EQ(json(routine), plain_form);
    }
}

TEST(DomWriters, LongAutoExitDelayIsWrittenWhole)
{
    dom::Action a("com.example.a");
    a.AutoExit = dom::AutoExit{false, -9'000'000'000};
    EXPECT_EQ(json(a)["AutoExit"].dump(), R"({"Delay":-9000000000,"Enabled":false})");
}

// ---- controller list reading -------------------------------------------------------------------

TEST(DomWriters, PositionsWithANegativePartDoNotSurviveAsDistinctEntries)
{
    const json entry = json::parse(R"({"Type": "Keypad",
        "Actions": {"-1,2": {"UUID": "com.example.off.grid"}, "2,-1": {"UUID": "com.example.off.grid"},
                    "invalid": {"UUID": "com.example.unread"}, "0,0": {"UUID": "com.example.kept"}},
        "Routers": {"-1,2": "3,1", "0,0": "-5,1", "1,1": "bad", "2,2": "0,1"}})");
    const auto controller = entry.get<dom::Controller>();
    ASSERT_EQ(controller.Actions.size(), 1u);
    EXPECT_EQ(controller.Actions.at({0, 0}).UUID, "com.example.kept");
    const std::unordered_map<Coordinates, Coordinates> routers{
        {{-1, -1}, {3, 1}}, {{0, 0}, {-1, -1}}, {{1, 1}, {-1, -1}}, {{2, 2}, {0, 1}}};
    EXPECT_EQ(controller.Routers, routers);

    // What was read is what the writer can keep.
    dom::Profile page;
    page.Controllers[tcv::Controller::Keypad] = controller;
    json written;
    dom::to_json(written, page);
    const auto again = dom::read_controllers(written);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].Routers, routers);
    EXPECT_EQ(json(again[0].Actions.at({0, 0})), json(controller.Actions.at({0, 0})));
    EXPECT_EQ(again[0].Actions.size(), 1u);
}

TEST(DomWriters, CoordinatesReaderOfTheControllerListWantsText)
{
    EXPECT_EQ(dom::coordinates_from_json("3,1"), (Coordinates{3, 1}));
    EXPECT_EQ(dom::coordinates_from_json("3"), (Coordinates{-1, -1}));
    for (const json &value : {json(3), json(nullptr), json::array({"3,1"})}) {
        try {
            dom::coordinates_from_json(value);
            ADD_FAILURE() << value;
        } catch (const json::type_error &e) {
            EXPECT_EQ(e.id, 302);
            EXPECT_NE(std::string(e.what()).find("type must be string, but is "), std::string::npos) << e.what();
        }
    }
}

// ---- text forms of the enumerations ------------------------------------------------------------

TEST(DomWriters, EnumerationTables)
{
    using tcv::TitleAlignment;
    const std::pair<int, const char *> alignment_written[] = {{0, "bottom"}, {1, "top"}, {2, "middle"},
                                                              {7, "bottom"}, {-1, "bottom"}};
    for (const auto &[value, text] : alignment_written)
        EXPECT_EQ(json(static_cast<TitleAlignment>(value)), text) << value;
    const std::pair<json, int> alignment_read[] = {{"bottom", 0}, {"top", 1},     {"middle", 2},
                                                   {"Middle", 0}, {json(2), 0},   {json(nullptr), 0}};
    for (const auto &[value, expected] : alignment_read)
        EXPECT_EQ(static_cast<int>(value.get<TitleAlignment>()), expected) << value;

    const std::pair<int, const char *> kind_written[] = {{1, "Keypad"}, {2, "Encoder"}, {3, "Quil"},
                                                         {0, "Keypad"}, {4, "Keypad"}};
    for (const auto &[value, text] : kind_written)
        EXPECT_EQ(json(tcv::Controller(value)), text) << value;
    const std::pair<json, int> kind_read[] = {{"Quil", 3}, {"Encoder", 2}, {"", 1}, {"quil", 1}, {json(3), 1}};
    for (const auto &[value, expected] : kind_read)
        EXPECT_EQ(value.get<tcv::Controller>().value, expected) << value;

    const std::pair<json, int> trigger_read[] = {{"Rotate", 0}, {"Push", 1}, {"Touch", 2},
                                                 {"LongTouch", 3}, {"Tap", 0}, {json(nullptr), 0}};
    for (const auto &[value, expected] : trigger_read)
        EXPECT_EQ(static_cast<int>(value.get<dom::TriggerKind>()), expected) << value;

    const std::pair<json, int> platform_read[] = {{"mac", 0}, {"windows", 1}, {json(nullptr), -2},
                                                  {json(0), -2}, {"linux", -2}, {"Mac", -2}};
    for (const auto &[value, expected] : platform_read)
        EXPECT_EQ(static_cast<int>(value.get<dom::Platform>()), expected) << value;
}
