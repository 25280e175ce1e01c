#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/dom/action.h"
#include "core/model/dom/controller_kind.h"
#include "core/model/dom/coordinates.h"
#include "core/model/dom/page.h"
#include "core/model/dom/plugin.h"
#include "core/model/dom/secrets.h"
#include "core/model/dom/umbrella.h"

using namespace tcv;
using nlohmann::json;

TEST(DomRecords, CoordinatesTextAndControllerNames)
{
    EXPECT_EQ((Coordinates{3, 0}).to_string(), "3,0");
    EXPECT_EQ((Coordinates{12, 7}).to_string(), "12,7");
    EXPECT_EQ((Coordinates{-1, 2}).to_string(), "invalid");
    EXPECT_EQ((Coordinates{2, -1}).to_string(), "invalid");

    const std::pair<const char *, int> names[] = {
        {"Keypad", 1}, {"Encoder", 2}, {"Quil", 3}, {"keypad", 0}, {"ENCODER", 0}, {"Bessa", 0}, {"", 0},
    };
    for (const auto &[name, kind] : names)
        EXPECT_EQ(controller_type_from_string(name), kind) << name;
}

TEST(DomRecords, EnumerationTextFormsNeverFail)
{
    // Controller kinds in documents: outside 1 to 3 written as the first name, unknown read as it.
    EXPECT_EQ(nlohmann::json(Controller::Quil), "Quil");
    EXPECT_EQ(nlohmann::json(Controller(Controller::Bessa)), "Keypad");
    EXPECT_EQ(nlohmann::json(Controller(7)), "Keypad");
    EXPECT_EQ(nlohmann::json("").get<Controller>(), Controller::Keypad);
    EXPECT_EQ(nlohmann::json("Encoder").get<Controller>(), Controller::Encoder);

    using dom::Platform;
    EXPECT_EQ(nlohmann::json("windows").get<Platform>(), Platform::windows);
    for (const nlohmann::json &other : {nlohmann::json(0), nlohmann::json("Mac"), nlohmann::json(nullptr),
                                        nlohmann::json::object()})
        EXPECT_EQ(other.get<Platform>(), Platform::unrecognised) << other.dump();
    EXPECT_TRUE(nlohmann::json(Platform::any).is_null());
    EXPECT_EQ(nlohmann::json(Platform::mac), "mac");

    using dom::TriggerKind;
    EXPECT_EQ(nlohmann::json("LongTouch").get<TriggerKind>(), TriggerKind::LongTouch);
    EXPECT_EQ(nlohmann::json("longtouch").get<TriggerKind>(), TriggerKind::Rotate);
}

TEST(DomRecords, ActionCopyIsAnIndependentTree)
{
    dom::Action grandchild("com.example.leaf");
    grandchild.Settings = json{{"value", 1}};
    dom::Action child("com.orvane.tactiva.multiactions.routine");
    child.Actions.push_back(grandchild);
    dom::Action source("com.orvane.tactiva.multiactions");
    source.Actions.push_back(child);
    source.Resources["icon"] = uuids::random_uuid();
    source.States[0].Title = "";

    dom::Action copy = source;
    copy.Actions[0].Actions[0].Settings["value"] = 2;
    copy.Actions[0].Actions[0].UUID = "changed";
    copy.Resources.clear();

    EXPECT_EQ(source.Actions[0].Actions[0].Settings["value"], 1);
    EXPECT_EQ(source.Actions[0].Actions[0].UUID, "com.example.leaf");
    EXPECT_EQ(source.Resources.size(), 1u);

    // An absent optional and a present empty text stay distinct through copy and move.
    ASSERT_TRUE(copy.States[0].Title.has_value());
    EXPECT_EQ(*copy.States[0].Title, "");
    EXPECT_FALSE(copy.Tooltip.has_value());
    dom::Action moved = std::move(copy);
    ASSERT_TRUE(moved.States[0].Title.has_value());
    EXPECT_FALSE(moved.Tooltip.has_value());
}

TEST(DomRecords, NewActionOfATypeHasOneStateAndEmptySettings)
{
    dom::Action fresh("com.example.counter");
    EXPECT_EQ(fresh.UUID, "com.example.counter");
    EXPECT_EQ(fresh.States.size(), 1u);
    EXPECT_EQ(fresh.Settings, json::object());

    dom::Action empty;
    EXPECT_TRUE(empty.States.empty());
    EXPECT_TRUE(empty.Settings.is_null());
    EXPECT_TRUE(empty.ActionID.is_nil());
}

TEST(DomRecords, PageAndProfileCopiesOwnTheirFoldersAndActions)
{
    dom::Profile folder;
    folder.UUID = uuids::random_uuid();
    folder.Name = "Folder";
    folder.Controllers[Controller::Keypad].Type = Controller::Keypad;
    folder.Controllers[Controller::Keypad].Actions[{0, 1}] = dom::Action("com.example.a");

    dom::Profile page;
    page.UUID = uuids::random_uuid();
    folder.parent = page.UUID;
    page.children[folder.UUID] = folder;

    dom::Umbrella profile;
    profile.Pages.Pages.push_back(page.UUID);
    profile.Pages.profiles[page.UUID] = page;

    dom::Umbrella copy = profile;
    auto &copied_folder = copy.Pages.profiles[page.UUID].children[folder.UUID];
    copied_folder.Name = "Renamed";
    copied_folder.Controllers[Controller::Keypad].Actions[{0, 1}].UUID = "com.example.b";
    copied_folder.children[uuids::random_uuid()] = dom::Profile{};

    const auto &original = profile.Pages.profiles[page.UUID].children[folder.UUID];
    EXPECT_EQ(original.Name, "Folder");
    EXPECT_EQ(original.Controllers.at(Controller::Keypad).Actions.at({0, 1}).UUID, "com.example.a");
    EXPECT_TRUE(original.children.empty());
}

TEST(DomRecords, ProtectedJsonKeepsOnlyObjectsAndCopiesShareTheHolder)
{
    EXPECT_TRUE(dom::protected_json().value().is_null());
    EXPECT_EQ(dom::make_protected_json(json::object())->value(), json::object());
    EXPECT_TRUE(dom::make_protected_json(nullptr)->value().is_null());
    EXPECT_TRUE(dom::make_protected_json(json::array({1, 2}))->value().is_null());
    EXPECT_TRUE(dom::make_protected_json("text")->value().is_null());
    // Text that is not UTF-8 cannot be written: the holder stays empty.
    EXPECT_TRUE(dom::make_protected_json(json{{"k", std::string("\xff")}})->value().is_null());

    const json secrets{{"token", "s3cr\u00e9t"}, {"n", 1}};
    std::optional<dom::protected_json> original(std::in_place, secrets);
    const dom::protected_json copy = *original;
    original.reset();
    EXPECT_EQ(copy.value(), secrets);

    dom::Plugin plugin;
    ASSERT_NE(plugin.secrets, nullptr);
    EXPECT_TRUE(plugin.secrets->value().is_null());
    plugin.secrets = dom::make_protected_json(secrets);
    const dom::Plugin plugin_copy = plugin;
    EXPECT_EQ(plugin_copy.secrets, plugin.secrets);
    EXPECT_EQ(plugin_copy.secrets->value(), secrets);
}
