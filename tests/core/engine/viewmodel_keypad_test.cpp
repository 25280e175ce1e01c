#include <gtest/gtest.h>

#include "viewmodel_fixture.h"

namespace {

using namespace vmtest;

using KeypadViewModel = DeviceViewModel;

tcv::Address at(const tcv::dom::Profile &page, int column, int row)
{
    return address("D1", page.UUID, Controller::Keypad, column, row);
}

TEST_F(KeypadViewModel, AutomaticStatesAdvanceOncePerCompletePress)
{
    store->get_action(at(p0, 0, 0))->States.resize(2);
    auto spy = spy_at(p0, 0, 0);
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    ASSERT_EQ(spy->stateCount(false), 2);

    press(0);
    EXPECT_EQ(spy->currentState(), 0); // a press alone changes nothing
    release(0);
    EXPECT_EQ(spy->currentState(), 1);
    press(0);
    release(0);
    EXPECT_EQ(spy->currentState(), 0);
}

TEST_F(KeypadViewModel, SavingReportsNestedActionsTheEditRemoved)
{
    auto container = make_action("com.example.container");
    auto first = make_action("com.example.child");
    first.GenerationID = "gen-1";
    first.Actions = {make_action("com.example.grandchild")};
    container.Actions = {first, make_action("com.example.child")};
    p0.Controllers.at(Controller::Keypad).Actions[{4, 0}] = container;
    auto spy = spy_at(p0, 4, 0);
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));

    std::vector<std::vector<tcv::actions::RemovedAction>> reports;
    QObject::connect(device.get(), &Device::nested_actions_removed,
                     [&reports](std::vector<tcv::actions::RemovedAction> removed) { reports.push_back(removed); });

    keypad->save_action(at(p0, 4, 0)); // unchanged: nothing to report
    EXPECT_TRUE(reports.empty());

    spy->record().Actions.erase(spy->record().Actions.begin());
    keypad->save_action(at(p0, 4, 0));
    ASSERT_EQ(reports.size(), 1u);
    const std::vector<tcv::actions::RemovedAction> expected{
        {"com.example.child", std::string("gen-1"), 1},
        {"com.example.grandchild", std::nullopt, 1},
    };
    EXPECT_EQ(reports[0], expected);
    EXPECT_EQ(store->get_action(at(p0, 4, 0))->Actions.size(), 1u);

    // An address without a live action leaves the store alone.
    keypad->save_action(at(p1, 4, 0));
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(KeypadViewModel, CreatingOverAnInheritedActionKeepsTheDefaultPageAction)
{
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    ASSERT_EQ(keypad->action_at({3, 0})->address().page, pd.UUID);

    EXPECT_TRUE(keypad->create_action("com.example.new", {3, 0}, make_action("com.example.new")));
    ASSERT_TRUE(keypad->action_at({3, 0}));
    EXPECT_EQ(keypad->action_at({3, 0})->address().page, p0.UUID);
    EXPECT_TRUE(store->get_action(at(pd, 3, 0))); // the default page's action is not deleted

    // A key that holds an action of the page itself is refused.
    EXPECT_FALSE(keypad->create_action("com.example.new", {0, 0}, make_action("com.example.new")));
}

TEST_F(KeypadViewModel, DeletingOnAnotherPageRebindsTheShownKey)
{
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    ASSERT_TRUE(keypad->action_at({3, 0}));
    EXPECT_TRUE(keypad->delete_action(at(pd, 3, 0)));
    EXPECT_FALSE(keypad->action_at({3, 0}));
    EXPECT_FALSE(store->get_action(at(pd, 3, 0)));
}

TEST_F(KeypadViewModel, MovingOnTheShownPageRebindsBothKeys)
{
    auto spy = spy_at(p0, 0, 0);
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    EXPECT_TRUE(keypad->move_action(at(p0, 0, 0), at(p0, 4, 1)));
    EXPECT_FALSE(keypad->action_at({0, 0}));
    ASSERT_TRUE(keypad->action_at({4, 1}));
    EXPECT_EQ(keypad->action_at({4, 1})->address(), at(p0, 4, 1));
    EXPECT_EQ(spy->disappears, 1);
}

TEST_F(KeypadViewModel, PinnedActionsLiveAcrossPagesUntilUnpinned)
{
    const uuids::uuid pin = uuids::random_uuid();
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    EXPECT_TRUE(keypad->set_permanent_uuid({0, 0}, pin));
    EXPECT_EQ(store->get_action(at(p0, 0, 0))->permanentUUID, pin);
    const auto pinned = keypad->find_pinned_action(pin).lock();
    ASSERT_TRUE(pinned);
    EXPECT_EQ(pinned, keypad->action_at({0, 0}));

    ASSERT_TRUE(device->switch_to_profile(p1.UUID, 0));
    EXPECT_EQ(keypad->find_pinned_action(pin).lock(), pinned);
    EXPECT_TRUE(keypad->trigger_pinned_action(pin));
    EXPECT_FALSE(keypad->trigger_pinned_action(uuids::random_uuid()));

    // A new key grid pins what the store marks as pinned.
    Keypad fresh("D1", tcv::hw::model_info(model_key).group(Controller::Keypad), store->device_map.at("D1"));
    fresh.setup(plugins, store, factory, adapter);
    EXPECT_FALSE(fresh.find_pinned_action(pin).expired());

    EXPECT_TRUE(keypad->clear_permanent_uuid(pin));
    EXPECT_TRUE(keypad->find_pinned_action(pin).expired());
    EXPECT_TRUE(store->get_action(at(p0, 0, 0))->permanentUUID.is_nil());
    EXPECT_FALSE(keypad->clear_permanent_uuid(pin));
}

TEST_F(KeypadViewModel, TriggerRunsTheKeyOnceWithoutAPress)
{
    auto spy = spy_at(p0, 0, 0);
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    keypad->trigger_action({0, 0});
    EXPECT_EQ(spy->downs, 1);
    EXPECT_EQ(spy->ups, 1);
    EXPECT_EQ(triggered.size(), 1u);
    EXPECT_EQ(spy->peer_notes, 0);
    keypad->trigger_action({4, 2 - 2}); // an empty key
    EXPECT_EQ(triggered.size(), 1u);
}

TEST_F(KeypadViewModel, PressTokensTellObjectsAndPagesApart)
{
    auto one = spy_at(p0, 0, 0);
    auto two = spy_at(p1, 0, 0);
    EXPECT_EQ(Keypad::press_token(one.get(), p0.UUID), Keypad::press_token(one.get(), p0.UUID));
    EXPECT_NE(Keypad::press_token(one.get(), p0.UUID), Keypad::press_token(one.get(), p1.UUID));
    EXPECT_NE(Keypad::press_token(one.get(), p0.UUID), Keypad::press_token(two.get(), p0.UUID));
}

} // namespace

namespace {

using namespace vmtest;

// Records the background path the base looked up, instead of showing it.
class BackgroundProbe : public Keypad {
public:
    using Keypad::Keypad;
    using Keypad::set_background;
    bool set_background(int, const std::filesystem::path &path) override
    {
        paths.push_back(path);
        return true;
    }
    std::vector<std::filesystem::path> paths;
};

TEST_F(KeypadViewModel, BackgroundComesFromTheNearestPageThatHasOne)
{
    tcv::dom::Profile &inner = builder.add_folder(a, folder);
    BackgroundProbe probe("D1", tcv::hw::model_info(model_key).group(Controller::Keypad), store->device_map.at("D1"));
    probe.setup(plugins, store, factory, adapter);
    probe.switch_profile(&inner, 0);

    auto &own = p0.Controllers.at(Controller::Keypad).Background;
    auto &fallback = store->find_umbrella_record(a.UUID)->Backgrounds[Controller::Keypad];
    struct Case {
        const char *what;
        std::string page_background;
        std::string profile_background;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"an ancestor's", "page.png", "profile.png", "page.png"},
        {"the profile's", "", "profile.png", "profile.png"},
        {"none", "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        own = c.page_background;
        fallback = c.profile_background;
        probe.paths.clear();
        EXPECT_TRUE(probe.reload_background(17));
        ASSERT_EQ(probe.paths.size(), 1u);
        EXPECT_EQ(probe.paths[0], std::filesystem::path(c.expected));
    }

    probe.switch_profile(&p1, 0);
    probe.address.page = uuids::random_uuid(); // a page the store does not hold
    probe.paths.clear();
    EXPECT_FALSE(probe.reload_background(17));
    EXPECT_TRUE(probe.paths.empty());
}

} // namespace
