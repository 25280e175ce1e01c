#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/dom/action.h"
#include "core/model/dom/title_style.h"

using namespace tcv;
using nlohmann::json;

namespace {

const char *const stored_action = R"({
  "UUID": "Com.Orvane.Tactiva.MultiActions",
  "Name": "Stream start",
  "ActionID": "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9",
  "permanentUUID": "{11111111-2222-3333-4444-555555555555}",
  "Plugin": {"UUID": "Com.Example.Plugin", "Name": "Example", "Version": "1.2"},
  "LinkedTitle": true,
  "State": 1,
  "OverrideState": "0",
  "States": [
    {"Image": "Images\\on.png", "Title": "On", "FontSize": 16, "TitleAlignment": "top"},
    {"Image": "Images/off.png"}
  ],
  "Settings": {"volume": 30},
  "Resources": {"sound": "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee", "icon": "not a uuid"},
  "AutoExit": {"Enabled": true, "Delay": 2500},
  "MultiActionDelays": {"Delay1": 100, "Delay2": "250"},
  "Encoder": {"Icon": "Images\\dial.png", "background": "Images/bg.png", "IconVisible": false},
  "UserInput": "typed",
  "GenerationID": "gen-7",
  "Actions": [
    {"UUID": "com.orvane.tactiva.multiactions.routine", "Actions": [
      {"UUID": "COM.EXAMPLE.LEAF", "ActionID": "00000000-0000-0000-0000-000000000001", "Settings": null}
    ]}
  ]
})";

const char *const plugin_action = R"({
  "UUID": "com.example.counter.increment",
  "Name": "Increment",
  "Icon": "Images\\counter",
  "Tooltip": "Adds one",
  "PropertyInspectorPath": "ui\\pi.html",
  "SupportedInMultiActions": false,
  "SupportedInKeyLogicActions": true,
  "ShouldShowRefreshButton": true,
  "UserTitleEnabled": false,
  "VisibleInActionsList": true,
  "DisableCaching": true,
  "DisableAutomaticStates": false,
  "SupportURL": "https://example.com/help",
  "Description": "docs\\increment.md",
  "SettingsSchema": "schemas/increment.json",
  "OS": ["mac", "linux", "windows", "mac"],
  "Controllers": ["Encoder", "Keypad", "Encoder"],
  "States": [
    {"Image": "Images/s0", "MultiActionImage": "Images/m0", "Name": "Off", "OnlyForMultiAction": false},
    {"Image": "Images/s1", "Name": "", "ShowTitle": false}
  ],
  "Encoder": {
    "layout": "$B1",
    "layoutPreset": {"items": []},
    "StackColor": "#ff0000",
    "TriggerDescription": {"Rotate": "Adjust", "Push": "Reset", "Touch": "Toggle", "LongTouch": "Hold"}
  }
})";

} // namespace

TEST(DomActionReader, StoredActionWithStatesChildrenAndEncoder)
{
    const auto a = json::parse(stored_action).get<dom::Action>();
    EXPECT_EQ(a.UUID, "com.orvane.tactiva.multiactions");
    EXPECT_EQ(a.Name, "Stream start");
    EXPECT_EQ(uuids::to_string(a.ActionID), "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    EXPECT_EQ(uuids::to_string(a.permanentUUID), "11111111-2222-3333-4444-555555555555");
    ASSERT_TRUE(a.Plugin);
    EXPECT_EQ(a.Plugin->UUID, "Com.Example.Plugin"); // the origin keeps its case
    EXPECT_EQ(a.Plugin->Version, "1.2");
    EXPECT_TRUE(a.LinkedTitle);
    EXPECT_EQ(a.State, 1);
    EXPECT_EQ(a.OverrideState, 0);

    ASSERT_EQ(a.States.size(), 2u);
    EXPECT_EQ(a.States[0].Image, "Images/on.png");
    EXPECT_EQ(a.States[0].Title, "On");
    ASSERT_TRUE(a.States[0].Style);
    EXPECT_EQ(a.States[0].Style->font_size, 16);
    EXPECT_EQ(a.States[0].Style->alignment, TitleAlignment::top);
    EXPECT_EQ(a.States[0].Style->color, TitleStyle::defaults_for(1).color);
    EXPECT_FALSE(a.States[1].Style);
    EXPECT_FALSE(a.States[1].Title);

    EXPECT_EQ(a.Settings, json({{"volume", 30}}));
    ASSERT_EQ(a.Resources.size(), 2u);
    EXPECT_EQ(uuids::to_string(a.Resources.at("sound")), "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
    EXPECT_TRUE(a.Resources.at("icon").is_nil());
    ASSERT_TRUE(a.AutoExit);
    EXPECT_TRUE(a.AutoExit->Enabled);
    EXPECT_EQ(a.AutoExit->Delay, 2500);
    ASSERT_TRUE(a.MultiActionDelays);
    EXPECT_EQ(a.MultiActionDelays->Delay1, 100);
    EXPECT_EQ(a.MultiActionDelays->Delay2, 250);
    ASSERT_TRUE(a.Encoder);
    EXPECT_EQ(a.Encoder->Icon, "Images/dial.png");
    EXPECT_EQ(a.Encoder->background, "Images/bg.png");
    EXPECT_EQ(a.Encoder->IconVisible, false);
    EXPECT_EQ(a.Encoder->layout, json::object());
    EXPECT_EQ(a.UserInput, "typed");
    EXPECT_EQ(a.GenerationID, "gen-7");

    // Members of the other kind stay at their defaults.
    EXPECT_EQ(a.OS, std::vector<dom::Platform>{dom::Platform::any});
    EXPECT_EQ(a.Controllers, std::unordered_set<Controller>{Controller::Keypad});
    EXPECT_FALSE(a.Tooltip);

    ASSERT_EQ(a.Actions.size(), 1u);
    ASSERT_EQ(a.Actions[0].Actions.size(), 1u);
    const auto &leaf = a.Actions[0].Actions[0];
    EXPECT_EQ(leaf.UUID, "com.example.leaf");
    EXPECT_TRUE(leaf.Settings.is_null());
    EXPECT_EQ(a.Actions[0].Settings, json::object());
}

TEST(DomActionReader, PluginActionDefinition)
{
    const auto a = json::parse(plugin_action).get<dom::Action>();
    EXPECT_EQ(a.UUID, "com.example.counter.increment");
    EXPECT_EQ(a.Icon, "Images/counter");
    EXPECT_EQ(a.Tooltip, "Adds one");
    EXPECT_EQ(a.PropertyInspectorPath, "ui/pi.html");
    EXPECT_EQ(a.SupportedInMultiActions, false);
    EXPECT_EQ(a.SupportedInKeyLogicActions, true);
    EXPECT_EQ(a.ShouldShowRefreshButton, true);
    EXPECT_EQ(a.UserTitleEnabled, false);
    EXPECT_EQ(a.VisibleInActionsList, true);
    EXPECT_EQ(a.DisableCaching, true);
    EXPECT_EQ(a.DisableAutomaticStates, false);
    EXPECT_EQ(a.SupportURL, "https://example.com/help");
    EXPECT_EQ(a.Description, "docs/increment.md");
    EXPECT_EQ(a.SettingsSchema, "schemas/increment.json");

    using dom::Platform;
    EXPECT_EQ(a.OS, (std::vector<Platform>{Platform::mac, Platform::unrecognised, Platform::windows, Platform::mac}));
    EXPECT_EQ(a.Controllers, (std::unordered_set<Controller>{Controller::Encoder, Controller::Keypad}));

    ASSERT_EQ(a.States.size(), 2u);
    EXPECT_EQ(a.States[0].MultiActionImage, "Images/m0");
    EXPECT_EQ(a.States[0].Name, "Off");
    EXPECT_EQ(a.States[0].OnlyForMultiAction, false);
    EXPECT_FALSE(a.States[1].Name);
    ASSERT_TRUE(a.States[1].Style);
    EXPECT_FALSE(a.States[1].Style->show_title);

    ASSERT_TRUE(a.Encoder);
    EXPECT_EQ(a.Encoder->layout, "$B1");
    EXPECT_EQ(a.Encoder->layoutPreset, json({{"items", json::array()}}));
    EXPECT_EQ(a.Encoder->StackColor, "#ff0000");
    using dom::TriggerKind;
    EXPECT_EQ(a.Encoder->TriggerDescription,
              (std::unordered_map<TriggerKind, std::string>{{TriggerKind::Rotate, "Adjust"},
                                                            {TriggerKind::Push, "Reset"},
                                                            {TriggerKind::Touch, "Toggle"},
                                                            {TriggerKind::LongTouch, "Hold"}}));

    // Fields of stored instances stay at their defaults.
    EXPECT_TRUE(a.ActionID.is_nil());
    EXPECT_FALSE(a.Plugin);
    EXPECT_EQ(a.Settings, json::object());
    EXPECT_TRUE(a.Actions.empty());
}

TEST(DomActionReader, NonObjectsGiveTheDefaultRecord)
{
    for (const char *text : {"{}", "42", "\"text\"", "null", "[1,2]"}) {
        const auto a = json::parse(text).get<dom::Action>();
        EXPECT_EQ(a.UUID, "") << text;
        EXPECT_TRUE(a.ActionID.is_nil());
        EXPECT_FALSE(a.Plugin || a.MultiActionDelays || a.AutoExit || a.Encoder);
        EXPECT_EQ(a.OS, std::vector<dom::Platform>{dom::Platform::any});
        EXPECT_EQ(a.Controllers, std::unordered_set<Controller>{Controller::Keypad});
        EXPECT_EQ(a.Settings, json::object());
        EXPECT_TRUE(a.States.empty() && a.Actions.empty() && a.Resources.empty());
    }
}

TEST(DomActionReader, ListsAndMapsWalkTheirItems)
{
    auto read = [](const char *text) { return json::parse(text).get<dom::Action>(); };
    const auto id = "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee";
    const auto nil = uuids::uuid();
    const auto parsed = *uuids::uuid::from_string(id);
    using Map = std::unordered_map<std::string, uuids::uuid>;

    EXPECT_EQ(read(R"({"Resources":["aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee","x"]})").Resources,
              (Map{{"0", parsed}, {"1", nil}}));
    EXPECT_EQ(read(R"({"Resources":"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"})").Resources, (Map{{"", parsed}}));
    EXPECT_TRUE(read(R"({"Resources":null})").Resources.empty());
    EXPECT_TRUE(read(R"({"Resources":{"a":"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee","b":3}})").Resources.empty());

    using dom::TriggerKind;
    using Triggers = std::unordered_map<TriggerKind, std::string>;
    auto triggers = [&](const char *description) {
        return read(("{\"Encoder\":{\"TriggerDescription\":" + std::string(description) + "}}").c_str())
            .Encoder->TriggerDescription;
    };
    EXPECT_EQ(triggers(R"({"Push":"P","push":"p"})"), (Triggers{{TriggerKind::Push, "P"}, {TriggerKind::Rotate, "p"}}));
    // Names outside the table count as Rotate; the last in name order wins.
    EXPECT_EQ(triggers(R"({"Rotate":"R","Zoom":"Z"})"), (Triggers{{TriggerKind::Rotate, "Z"}}));
    EXPECT_EQ(triggers(R"(["a","b"])"), (Triggers{{TriggerKind::Rotate, "b"}}));
    EXPECT_EQ(triggers(R"("single")"), (Triggers{{TriggerKind::Rotate, "single"}}));
    EXPECT_TRUE(triggers(R"({"Push":"P","Touch":1})").empty());

    using dom::Platform;
    EXPECT_TRUE(read(R"({"OS":[]})").OS.empty());
    EXPECT_EQ(read(R"({"OS":["linux","mac",null,0]})").OS,
              (std::vector<Platform>{Platform::unrecognised, Platform::mac, Platform::unrecognised, Platform::unrecognised}));
    EXPECT_EQ(read(R"({"OS":"mac"})").OS, std::vector<Platform>{Platform::any});

    EXPECT_TRUE(read(R"({"Controllers":[]})").Controllers.empty());
    EXPECT_EQ(read(R"({"Controllers":["Quil","Bessa","encoder"]})").Controllers,
              (std::unordered_set<Controller>{Controller::Quil, Controller::Keypad}));
    EXPECT_EQ(read(R"({"Controllers":"Encoder"})").Controllers, std::unordered_set<Controller>{Controller::Keypad});

    // States: only an array counts, and a non-object element is a default state.
    EXPECT_TRUE(read(R"({"States":{"Image":"x"}})").States.empty());
    const auto states = read(R"({"States":[5,{"FontSize":"9"},{"Title":"t"}]})").States;
    ASSERT_EQ(states.size(), 3u);
    EXPECT_FALSE(states[0].Style || states[0].Title);
    EXPECT_EQ(states[1].Style->font_size, 9);
    EXPECT_FALSE(states[2].Style);
}

TEST(DomActionReader, ChildrenNestToAnyDepth)
{
    json nested = json{{"UUID", "Leaf"}};
    for (int depth = 0; depth < 200; ++depth)
        nested = json{{"UUID", "Level." + std::to_string(depth)}, {"Actions", json::array({nested})}};
    const auto a = nested.get<dom::Action>();
    const dom::Action *walk = &a;
    int levels = 0;
    while (!walk->Actions.empty()) {
        walk = &walk->Actions.front();
        ++levels;
    }
    EXPECT_EQ(levels, 200);
    EXPECT_EQ(walk->UUID, "leaf");
}

TEST(DomActionWriter, WritesTheStoredForm)
{
    const auto a = json::parse(stored_action).get<dom::Action>();
    const json written = a;
    const json expected = json::parse(R"({
      "UUID": "com.orvane.tactiva.multiactions",
      "Name": "Stream start",
      "ActionID": "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9",
      "permanentUUID": "11111111-2222-3333-4444-555555555555",
      "Plugin": {"UUID": "Com.Example.Plugin", "Name": "Example", "Version": "1.2"},
      "LinkedTitle": true,
      "State": 1,
      "OverrideState": 0,
      "States": [
        {"Image": "Images/on.png", "Title": "On", "FontSize": 16, "TitleAlignment": "top", "ShowTitle": true,
         "TitleColor": "#ffffff", "FontFamily": "", "FontStyle": "", "FontUnderline": false, "OutlineThickness": 2},
        {"Image": "Images/off.png"}
      ],
      "Settings": {"volume": 30},
      "Resources": {"sound": "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee", "icon": "00000000-0000-0000-0000-000000000000"},
      "AutoExit": {"Enabled": true, "Delay": 2500},
      "MultiActionDelays": {"Delay1": 100, "Delay2": 250},
      "Encoder": {"Icon": "Images/dial.png", "background": "Images/bg.png", "IconVisible": false},
      "UserInput": "typed",
      "GenerationID": "gen-7",
      "Actions": [
        {"UUID": "com.orvane.tactiva.multiactions.routine", "Name": "", "ActionID": "00000000-0000-0000-0000-000000000000",
         "LinkedTitle": false, "State": 0, "States": [], "Settings": {}, "Resources": null, "Actions": [
          {"UUID": "com.example.leaf", "Name": "", "ActionID": "00000000-0000-0000-0000-000000000001",
           "LinkedTitle": false, "State": 0, "States": [], "Settings": null, "Resources": null}
        ]}
      ]
    })");
    EXPECT_EQ(written, expected) << written.dump(2);
    EXPECT_EQ(json(json::parse(written.dump()).get<dom::Action>()), written);
}

TEST(DomActionWriter, OptionalMembersAndEdgeForms)
{
    dom::Action routine;
    EXPECT_EQ(json(routine), json::parse(R"({"Actions":[]})"));
    routine.Actions.push_back(dom::Action("com.example.a"));
    routine.Name = "ignored";
    EXPECT_EQ(json(routine).size(), 1u);
    EXPECT_EQ(json(routine)["Actions"][0]["UUID"], "com.example.a");

    dom::Action a("com.example.a");
    a.State = 9; // not clamped
    a.Encoder = dom::ActionEncoder{};
    a.States[0].Title = "";
    a.States.push_back({});
    a.States[1].Style = TitleStyle{};
    a.States[1].Style->alignment = static_cast<TitleAlignment>(7);
    const json j = a;
    EXPECT_EQ(j["State"], 9);
    EXPECT_EQ(j["Encoder"], json::object());
    EXPECT_EQ(j["States"][0], json({{"Title", ""}}));
    EXPECT_EQ(j["States"][1]["TitleAlignment"], "bottom");
    EXPECT_EQ(j["States"][1].size(), 8u);
    EXPECT_TRUE(j["Resources"].is_null());
    for (const char *absent : {"Actions", "permanentUUID", "Plugin", "OverrideState", "MultiActionDelays",
                               "AutoExit", "UserInput", "GenerationID"})
        EXPECT_FALSE(j.contains(absent)) << absent;
    // The writer never adds the definition-only members.
    for (const char *absent : {"OS", "Controllers", "Tooltip", "Icon", "PropertyInspectorPath"})
        EXPECT_FALSE(j.contains(absent)) << absent;
}
