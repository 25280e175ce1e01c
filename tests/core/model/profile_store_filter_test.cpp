#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/model/profiles/filter.h"
#include "profile_store_support.h"

namespace {

using storetest::back_type;
using storetest::folder_action;
using storetest::folder_type;
using storetest::make_action;
using tcv::Controller;
using tcv::profiles::Filter;
using tcv::profiles::filter_cb_t;

tcv::dom::Profile make_page(std::initializer_list<Controller::Value> kinds)
{
    tcv::dom::Profile page;
    page.UUID = uuids::random_uuid();
    for (const auto kind : kinds)
        page.Controllers[kind].Type = kind;
    return page;
}

tcv::dom::Action container(std::vector<tcv::dom::Action> children)
{
    auto action = make_action("com.example.multi");
    action.Actions = std::move(children);
    return action;
}

std::vector<std::string> types(const tcv::dom::Action &action)
{
    std::vector<std::string> result;
    for (const auto &child : action.Actions)
        result.push_back(child.UUID);
    return result;
}

// One line per call: command, page ("P", "F", "-" for nil), kind, position, path, depth.
class Recorder {
public:
    uuids::uuid page, folder;
    std::vector<std::string> calls;
    bool targets_match = true;

    filter_cb_t filter(std::function<bool(Filter::command, const Filter &)> answer = {})
    {
        return [this, answer](Filter::command command, const Filter &record) {
            const auto &a = record.address;
            const char *which = a.page == page ? "P" : a.page == folder ? "F" : a.page.is_nil() ? "-" : "?";
            calls.push_back(fmt::format("{} {} {} {},{} [{}] d{} {}", static_cast<int>(command), which,
                                        static_cast<int>(a.controller), a.coordinates.column, a.coordinates.row,
                                        fmt::join(a.path, ","), record.depth, a.device_id));
            targets_match &= record.target.index() == static_cast<std::size_t>(command);
            return answer ? answer(command, record) : (command % 2 == 0);
        };
    }
};

TEST(ProfileStoreFilter, EmptyFilterKeepsEverythingAsItIs)
{
    auto page = make_page({Controller::Keypad, Controller::Encoder});
    page.Controllers.at(Controller::Keypad).Actions[{7, 9}] = container({make_action(back_type)});
    page.children.emplace(uuids::random_uuid(), make_page({Controller::Quil}));
    tcv::profiles::filter_profile_tree(page, "D", 0, {});
    EXPECT_EQ(page.Controllers.size(), 2u);
    ASSERT_TRUE(page.Controllers.at(Controller::Keypad).Actions.contains({7, 9}));
    EXPECT_EQ(page.Controllers.at(Controller::Keypad).Actions.at({7, 9}).Actions.size(), 1u);
    EXPECT_EQ(page.children.begin()->second.Controllers.size(), 1u);

    auto action = container({make_action("a"), container({make_action("b")})});
    EXPECT_TRUE(tcv::profiles::filter_action(action, {}, 0, {}));
    EXPECT_EQ(types(action), (std::vector<std::string>{"a", "com.example.multi"}));
}

TEST(ProfileStoreFilter, TreeWalkAsksInOrderWithAddressesAndDepth)
{
    Recorder recorder;
    auto page = make_page({Controller::Keypad});
    recorder.page = page.UUID;
    page.Controllers.at(Controller::Keypad).Actions[{2, 1}] =
        container({make_action("c0"), container({make_action("c10")})});
    auto folder = make_page({Controller::Encoder});
    recorder.folder = folder.UUID;
    folder.Controllers.at(Controller::Encoder).Actions[{0, 0}] = make_action("f");
    page.children.emplace(folder.UUID, folder);

    tcv::profiles::filter_profile_tree(page, "D", 0, recorder.filter());
    const std::vector<std::string> expected{
        "1 - 0 -1,-1 [] d0 D",  "2 P 1 -1,-1 [] d0 D", "3 P 1 -1,-1 [] d0 D",
        "4 P 1 2,1 [] d0 D",    "5 P 1 2,1 [] d0 D",
        "4 P 1 2,1 [0] d0 D",   "5 P 1 2,1 [0] d0 D",  "4 P 1 2,1 [1] d0 D",
        "5 P 1 2,1 [1] d0 D",   "4 P 1 2,1 [1,0] d0 D", "5 P 1 2,1 [1,0] d0 D",
        "1 - 0 -1,-1 [] d1 D",  "2 F 2 -1,-1 [] d1 D", "3 F 2 -1,-1 [] d1 D",
        "4 F 2 0,0 [] d1 D",    "5 F 2 0,0 [] d1 D",
    };
    EXPECT_EQ(recorder.calls, expected);
    EXPECT_TRUE(recorder.targets_match);

    // A filter that reads the wrong alternative fails loudly.
    const filter_cb_t wrong = [](Filter::command, const Filter &record) {
        return std::get<Filter::adjust_action>(record.target) != nullptr;
    };
    auto action = make_action("x");
    EXPECT_THROW(tcv::profiles::filter_action(action, {}, 0, wrong), std::bad_variant_access);
}

TEST(ProfileStoreFilter, RefusedRecordsGoWithEverythingTheyHold)
{
    Recorder recorder;
    auto page = make_page({Controller::Keypad, Controller::Encoder});
    recorder.page = page.UUID;
    page.Controllers.at(Controller::Encoder).Actions[{0, 0}] = make_action("dial");
    page.Controllers.at(Controller::Keypad).Actions[{0, 0}] =
        container({make_action("keep"), container({make_action("inner")}), make_action("keep2")});
    page.Controllers.at(Controller::Keypad).Actions[{1, 0}] = make_action("drop");

    tcv::profiles::filter_profile_tree(page, "D", 0, recorder.filter([](Filter::command command, const Filter &record) {
        if (command == Filter::accept_controller)
            return record.address.controller == Controller::Keypad;
        if (command == Filter::accept_action) {
            const auto *action = std::get<Filter::accept_action>(record.target);
            const bool nested_container = action->UUID == "com.example.multi" && !record.address.path.empty();
            return action->UUID != "drop" && !nested_container;
        }
        return false;
    }));

    EXPECT_FALSE(page.Controllers.contains(Controller::Encoder));
    const auto &keypad = page.Controllers.at(Controller::Keypad).Actions;
    EXPECT_FALSE(keypad.contains({1, 0}));
    ASSERT_TRUE(keypad.contains({0, 0}));
    // The nested container was refused with its child; the last child keeps its original index.
    EXPECT_EQ(types(keypad.at({0, 0})), (std::vector<std::string>{"keep", "keep2"}));
    EXPECT_NE(std::find(recorder.calls.begin(), recorder.calls.end(), "4 P 1 0,0 [2] d0 D"), recorder.calls.end());
    EXPECT_EQ(std::find(recorder.calls.begin(), recorder.calls.end(), "4 P 1 0,0 [1,0] d0 D"), recorder.calls.end());

    // filter_action answers for the action itself.
    auto refused = make_action("drop");
    EXPECT_FALSE(tcv::profiles::filter_action(refused, {}, 0, recorder.filter([](auto, const auto &) { return false; })));
}

struct ModelCase {
    const char *model;
    Filter::command command;
    Controller::Value kind;
    int column, row;
    const char *type;
    std::uint64_t page_index;
    bool expected;
};

TEST(ProfileStoreFilter, DeviceModelFilterDecisions)
{
    // "31VKM4401": one 5 x 3 key grid, with pages. "Dravill R4 Keyboard": one 4 x 1 grid, one
    // page, no folders. "31VLS4401": 4 x 2 keys and 4 dials.
    const ModelCase cases[] = {
        {"Dravill R4 Keyboard", Filter::accept_page, Controller::none, -1, -1, "", 0, true},
        {"Dravill R4 Keyboard", Filter::accept_page, Controller::none, -1, -1, "", 1, false},
        {"31VKM4401", Filter::accept_page, Controller::none, -1, -1, "", 3, true},
        {"31VLS4401", Filter::accept_controller, Controller::Encoder, -1, -1, "", 0, true},
        {"31VKM4401", Filter::accept_controller, Controller::Encoder, -1, -1, "", 0, false},
        {"31VKM4401", Filter::accept_action, Controller::Keypad, 4, 2, "a", 0, true},
        {"31VKM4401", Filter::accept_action, Controller::Keypad, 5, 0, "a", 0, false},
        {"31VKM4401", Filter::accept_action, Controller::Keypad, 0, 3, "a", 0, false},
        {"31VKM4401", Filter::accept_action, Controller::Keypad, 0, -1, "a", 0, false},
        {"31VKM4401", Filter::accept_action, Controller::Encoder, 0, 0, "a", 0, false},
        {"Dravill R4 Keyboard", Filter::accept_action, Controller::Keypad, 3, 0, "a", 0, true},
        {"Dravill R4 Keyboard", Filter::accept_action, Controller::Keypad, 0, 0, folder_type, 0, false},
        {"31VKM4401", Filter::adjust_controller, Controller::Keypad, -1, -1, "", 0, false},
        {"31VKM4401", Filter::adjust_action, Controller::Keypad, 0, 0, "a", 0, false},
        {"31VKM4401", static_cast<Filter::command>(6), Controller::Keypad, 0, 0, "a", 0, false},
    };
    tcv::dom::Controller controller;
    for (const auto &c : cases) {
        auto action = make_action(c.type);
        Filter record;
        record.address = storetest::address("D", uuids::random_uuid(), c.kind, c.column, c.row);
        record.page_index = c.page_index;
        if (c.command == Filter::accept_action)
            record.target.emplace<Filter::accept_action>(&action);
        else if (c.command == Filter::adjust_action)
            record.target.emplace<Filter::adjust_action>(&action);
        else if (c.command == Filter::adjust_controller)
            record.target.emplace<Filter::adjust_controller>(&controller);
        EXPECT_EQ(tcv::profiles::make_device_model_filter(c.model)(c.command, record), c.expected)
            << c.model << " command " << c.command << " at " << c.column << "," << c.row << " " << c.type;
    }
}

TEST(ProfileStoreFilter, DeviceModelFilterFitsAPageTree)
{
    auto page = make_page({Controller::Keypad, Controller::Quil});
    auto &keys = page.Controllers.at(Controller::Keypad).Actions;
    keys[{3, 1}] = container({make_action("kept"), make_action(folder_type)});
    keys[{4, 0}] = make_action("outside the grid");
    page.Controllers.at(Controller::Quil).Actions[{0, 0}] = make_action("panel");
    auto folder = make_page({Controller::Keypad});
    folder.Controllers.at(Controller::Keypad).Actions[{0, 0}] = make_action(folder_type);
    const auto folder_uuid = folder.UUID;
    page.children.emplace(folder_uuid, folder);

    // "31VLS4401": 4 x 2 keys and dials. "Dravill R6 Keyboard": 1 x 6 keys, no folder actions.
    tcv::profiles::filter_profile_tree(page, "D", 0, tcv::profiles::make_device_model_filter("31VLS4401"));
    EXPECT_FALSE(page.Controllers.contains(Controller::Quil));
    ASSERT_TRUE(page.Controllers.contains(Controller::Encoder));
    EXPECT_EQ(page.Controllers.at(Controller::Encoder).Type, Controller::Encoder);
    EXPECT_TRUE(page.Controllers.at(Controller::Encoder).Actions.empty());
    EXPECT_FALSE(keys.contains({4, 0}));
    EXPECT_EQ(types(keys.at({3, 1})), (std::vector<std::string>{"kept", folder_type}));
    EXPECT_TRUE(page.children.at(folder_uuid).Controllers.contains(Controller::Encoder));

    // A model without folder actions also drops them inside containers and on folder pages.
    tcv::profiles::filter_profile_tree(page, "D", 0, tcv::profiles::make_device_model_filter("Dravill R6 Keyboard"));
    EXPECT_FALSE(page.Controllers.contains(Controller::Encoder));
    EXPECT_FALSE(keys.contains({3, 1})); // column 3 of a one-column grid
    EXPECT_TRUE(page.children.at(folder_uuid).Controllers.at(Controller::Keypad).Actions.empty());

    auto inside = container({make_action("kept"), make_action(folder_type)});
    ASSERT_TRUE(tcv::profiles::filter_action(inside, storetest::address("D", page.UUID, Controller::Keypad, 0, 3), 0,
                                             tcv::profiles::make_device_model_filter("Dravill R6 Keyboard")));
    EXPECT_EQ(types(inside), (std::vector<std::string>{"kept"}));
}

TEST(ProfileStoreFilter, BackToParentFixupKeepsOneOnEveryFolderPage)
{
    auto store = std::make_shared<tcv::profiles::Storage>(storetest::test_factory(), tcv::profiles::Storage::origin_resolver_t{});
    const auto fixup = tcv::profiles::make_back_to_parent_fixup_filter(store);

    auto page = make_page({Controller::Keypad});
    page.Controllers.at(Controller::Keypad).Actions[{1, 0}] = make_action(back_type);
    page.Controllers.at(Controller::Keypad).Actions[{0, 0}] = make_action("ordinary");

    auto replaced = make_page({Controller::Keypad});
    replaced.Controllers.at(Controller::Keypad).Actions[{0, 0}] = make_action("ordinary");
    replaced.Controllers.at(Controller::Keypad).Actions[{1, 0}] = make_action(back_type);
    auto nested = make_page({Controller::Keypad}); // depth 2, empty grid
    replaced.children.emplace(nested.UUID, nested);
    auto kept = make_page({Controller::Keypad});
    const auto existing = make_action(back_type);
    kept.Controllers.at(Controller::Keypad).Actions[{0, 0}] = existing;
    auto dials_only = make_page({Controller::Encoder});
    for (auto *folder : {&replaced, &kept, &dials_only})
        page.children.emplace(folder->UUID, *folder);

    tcv::profiles::filter_profile_tree(page, "D", 0, fixup);

    const auto &top = page.Controllers.at(Controller::Keypad).Actions;
    EXPECT_FALSE(top.contains({1, 0}));
    EXPECT_EQ(top.at({0, 0}).UUID, "ordinary");

    const auto &first = page.children.at(replaced.UUID);
    const auto &first_keys = first.Controllers.at(Controller::Keypad).Actions;
    EXPECT_EQ(first_keys.size(), 1u);
    EXPECT_EQ(first_keys.at({0, 0}).UUID, back_type);
    EXPECT_EQ(first_keys.at({0, 0}).Name, "Back"); // made by the store's factory
    EXPECT_EQ(first.children.at(nested.UUID).Controllers.at(Controller::Keypad).Actions.at({0, 0}).UUID, back_type);

    EXPECT_EQ(page.children.at(kept.UUID).Controllers.at(Controller::Keypad).Actions.at({0, 0}).ActionID,
              existing.ActionID);
    const auto &dials = page.children.at(dials_only.UUID).Controllers;
    EXPECT_EQ(dials.size(), 1u);
    EXPECT_TRUE(dials.at(Controller::Encoder).Actions.empty());

    // Child addresses carry the container's position, so a child at 0,0 of a folder page stays.
    auto multi = container({make_action(back_type), make_action("x")});
    ASSERT_TRUE(tcv::profiles::filter_action(multi, storetest::address("D", page.UUID, Controller::Keypad, 0, 0), 1, fixup));
    EXPECT_EQ(types(multi), (std::vector<std::string>{back_type, "x"}));
    ASSERT_TRUE(tcv::profiles::filter_action(multi, storetest::address("D", page.UUID, Controller::Keypad, 0, 0), 0, fixup));
    EXPECT_EQ(types(multi), (std::vector<std::string>{"x"}));
}

TEST(ProfileStoreFilter, CompositionNeedsBothConsentsAndRunsBothAdjustments)
{
    std::vector<std::string> calls;
    auto make = [&calls](std::string name, bool answer) -> filter_cb_t {
        return [&calls, name, answer](Filter::command command, const Filter &) {
            calls.push_back(name + std::to_string(command));
            return answer;
        };
    };
    const Filter record;
    const auto refuses_first = tcv::profiles::make_composition_filter(make("a", false), make("b", true));
    EXPECT_FALSE(refuses_first(Filter::accept_action, record));
    EXPECT_EQ(calls, (std::vector<std::string>{"a4"}));

    calls.clear();
    EXPECT_TRUE(refuses_first(Filter::adjust_page, record));
    EXPECT_FALSE(tcv::profiles::make_composition_filter(make("a", true), make("b", false))(Filter::accept_page, record));
    EXPECT_FALSE(refuses_first(static_cast<Filter::command>(6), record));
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "a0", "b0"}));

    const auto broken = tcv::profiles::make_composition_filter(make("a", true), filter_cb_t{});
    EXPECT_THROW(broken(Filter::accept_controller, record), std::bad_function_call);
}

} // namespace
