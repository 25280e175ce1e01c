// Action operations of the core against the live controller view models.

#include <algorithm>

#include "actions/core/action0.h"
#include "audit_queries_live_support.h"

namespace {

using namespace cqtest;
using tcv::Controller;

std::vector<std::string> sorted_ids(const std::vector<tcv::actions::RemovedAction> &removed)
{
    std::vector<std::string> out;
    for (const auto &r : removed)
        out.push_back(r.action_identifier);
    std::sort(out.begin(), out.end());
    return out;
}

class LiveActions : public LiveCoreFixture {};

TEST_F(LiveActions, AddressOfNamesTheDisplayedPage)
{
    const auto address = core->address_of("D1", 1, {2, 1});
    EXPECT_EQ(address.device_id, "D1");
    EXPECT_EQ(address.page, lib.page0);
    EXPECT_EQ(address.controller, Controller::Keypad);
    EXPECT_EQ(address.coordinates, (tcv::Coordinates{2, 1}));
    EXPECT_TRUE(address.path.empty());
}

TEST_F(LiveActions, LookupsAnswerForTheDisplayedPageWhateverPageTheAddressNames)
{
    const auto on_other_page = at(lib.page1, Controller::Keypad, 0, 0);
    EXPECT_TRUE(core->has_action(on_other_page)); // page0's toggle stands at 0,0
    const auto live = core->action_at(on_other_page).lock();
    ASSERT_TRUE(live);
    EXPECT_EQ(live->action().UUID, "com.example.toggle");
    EXPECT_FALSE(core->has_action(at(lib.page0, Controller::Keypad, 4, 0)));

    const auto found = core->find_action([](const std::shared_ptr<TCVAction0> &a) {
        return a->action().UUID == "com.example.single";
    });
    ASSERT_FALSE(found.expired());
    EXPECT_EQ(found.lock()->address(), at(lib.page0, Controller::Keypad, 1, 0));
}

TEST_F(LiveActions, MappedOnlyWhenShownFromAnotherStoredAddress)
{
    EXPECT_FALSE(core->is_mapped_action(at(lib.page0, Controller::Keypad, 0, 0))); // its own address
    EXPECT_FALSE(core->is_mapped_action(at(lib.page0, Controller::Keypad, 4, 0))); // empty

    // An action of the default page shows through on an empty position of the page.
    ASSERT_TRUE(store().update_controller_value(lib.default_page, Controller::Keypad, [](tcv::dom::Controller &c) {
        c.Actions[{3, 2}] = make_action("com.example.everywhere");
        return true;
    }));
    ASSERT_TRUE(core->switch_device_profile("D1", lib.page0, 0));
    ASSERT_TRUE(core->has_action(at(lib.page0, Controller::Keypad, 3, 2)));
    EXPECT_TRUE(core->is_mapped_action(at(lib.page0, Controller::Keypad, 3, 2)));
}

TEST_F(LiveActions, CreateChecksTheManifestsControllersThenPlacesAndAnnounces)
{
    const auto free = at(lib.page0, Controller::Keypad, 4, 1);
    ASSERT_TRUE(core->create_action(plugin_action, free, std::nullopt));
    EXPECT_EQ(core->stored_action_id(free), plugin_action);
    EXPECT_TRUE(core->has_action(free));
    EXPECT_EQ(action_changes, std::vector<tcv::Address>{free});

    // The plug-in's action is for keys only.
    action_changes.clear();
    const auto dial = core->address_of("D2", 2, {0, 0});
    ASSERT_FALSE(dial.device_id.empty());
    EXPECT_FALSE(core->create_action(plugin_action, dial, std::nullopt));
    EXPECT_EQ(core->stored_action_id(dial), "");
    EXPECT_TRUE(action_changes.empty());
}

TEST_F(LiveActions, DeletingAFolderActionReportsItsFolderButNotItsNavigation)
{
    const auto folder = at(lib.page0, Controller::Keypad, 4, 2);
    ASSERT_EQ(core->stored_action_id(folder), "com.orvane.tactiva.profile.openchild");
    ASSERT_TRUE(core->delete_action(folder, false));
    EXPECT_EQ(core->stored_action_id(folder), "");
    EXPECT_FALSE(core->page_exists(lib.folder_on_page0));
    EXPECT_EQ(action_changes, std::vector<tcv::Address>{folder});
    ASSERT_EQ(removals.size(), 1u);
    // The folder action, the folder's own actions and the nested folder's; D1 keeps page
    // navigation keys by itself, so page.next is not reported, and back-to-parent never is.
    EXPECT_EQ(sorted_ids(removals[0]),
              (std::vector<std::string>{"com.example.deep", "com.example.old.a", "com.orvane.tactiva.profile.openchild",
                                        "com.orvane.tactiva.profile.openchild"}));
    for (const auto &r : removals[0])
        EXPECT_EQ(r.controller_kind, 1);
}

TEST_F(LiveActions, DeletingAContainerReportsItsChildrenUnlessSkipped)
{
    const auto multi = at(lib.page0, Controller::Keypad, 2, 0);
    ASSERT_TRUE(core->delete_action(multi, false));
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(sorted_ids(removals[0]), (std::vector<std::string>{"com.example.child", "com.example.child2",
                                                                 "com.orvane.tactiva.multiactions.routine"}));

    removals.clear();
    action_changes.clear();
    const auto single = at(lib.page0, Controller::Keypad, 1, 0);
    ASSERT_TRUE(core->delete_action(single, true));
    EXPECT_EQ(action_changes, std::vector<tcv::Address>{single});
    EXPECT_TRUE(removals.empty());

    EXPECT_FALSE(core->delete_action(at(lib.page0, Controller::Keypad, 4, 0), false)); // nothing there
}

TEST_F(LiveActions, MoveAnnouncesSourceThenDestination)
{
    const auto from = at(lib.page0, Controller::Keypad, 1, 0);
    const auto to = at(lib.page0, Controller::Keypad, 4, 1);
    ASSERT_TRUE(core->move_action(from, to));
    EXPECT_EQ(core->stored_action_id(to), "com.example.single");
    EXPECT_EQ(core->stored_action_id(from), "");
    EXPECT_EQ(action_changes, (std::vector<tcv::Address>{from, to}));
}

TEST_F(LiveActions, RestoreWritesTheStashAndAnnounces)
{
    const auto stash = store().store_action(at(lib.page0, Controller::Keypad, 1, 0), false);
    const auto free = at(lib.page0, Controller::Keypad, 4, 1);
    ASSERT_TRUE(core->restore_action(stash, free, false));
    EXPECT_EQ(core->stored_action_id(free), "com.example.single");
    EXPECT_EQ(action_changes, std::vector<tcv::Address>{free});
}

TEST_F(LiveActions, NextStateOfAShownActionGoesThroughTheLiveAction)
{
    auto manifest = coretest::plugin_manifest("com.example.twostate", {"com.example.twostate.toggle"});
    manifest["Actions"][0]["States"] = json::array({json::object(), json::object()});
    coretest::write_plugin(dir / "More", manifest);
    core->load_plugins(dir / "More", true);
    const auto key = at(lib.page0, Controller::Keypad, 4, 1);
    ASSERT_TRUE(core->create_action("com.example.twostate.toggle", key, std::nullopt));
    const auto live = core->action_at(key).lock();
    ASSERT_TRUE(live);
    ASSERT_EQ(live->stateCount(false), 2);
    action_changes.clear();

    // Plug-in actions are stood in for by a placeholder that always reports state 0, so only the
    // first step shows; the state lands in the live action's record.
    EXPECT_TRUE(core->set_action_next_state(key));
    EXPECT_EQ(live->action().State, 1);
    EXPECT_TRUE(action_changes.empty());
}

TEST_F(LiveActions, NextStateOfAnActionOnAnotherPageEditsTheStore)
{
    // A two-state action on page1 while page0 is shown: the live action at 0,0 is page0's toggle,
    // which must not be the one that moves.
    ASSERT_TRUE(store().update_controller_value(lib.page1, Controller::Keypad, [](tcv::dom::Controller &c) {
        auto two = make_action("com.example.toggle");
        two.States.resize(2);
        c.Actions[{0, 0}] = two;
        return true;
    }));
    const auto live = core->action_at(at(lib.page0, Controller::Keypad, 0, 0)).lock();
    ASSERT_TRUE(live);
    const int shown_state = live->currentState();
    const auto hidden = at(lib.page1, Controller::Keypad, 0, 0);
    EXPECT_TRUE(core->set_action_next_state(hidden));
    EXPECT_EQ(core->stored_action(hidden)->State, 1);
    EXPECT_EQ(live->currentState(), shown_state);
}

TEST_F(LiveActions, RenderingGoesToTheController)
{
    EXPECT_TRUE(core->reload_key_images("D1"));
    EXPECT_FALSE(core->reload_key_images("nope"));
    const auto key = at(lib.page1, Controller::Keypad, 1, 0); // answered for the shown page
    constexpr int for_the_canvas = 0x1;
    EXPECT_FALSE(core->action_pixmap(key, for_the_canvas, 0).isNull());
    EXPECT_FALSE(core->action_image(key, 0).isNull());
    std::uint64_t generation = 0, version = 0;
    EXPECT_TRUE(core->action_image_version(key, generation, version));
    EXPECT_FALSE(core->action_image_version(core->address_of("D1", 2, {0, 0}), generation, version));
}

} // namespace
