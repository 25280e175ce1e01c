#include <gtest/gtest.h>

#include "viewmodel_fixture.h"

namespace {

using namespace vmtest;

TEST_F(DeviceViewModel, PressAndReleaseReachTheActionOfTheKey)
{
    auto spy = spy_at(p0, 0, 0);
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    EXPECT_EQ(keypad->action_at({0, 0}), spy);
    EXPECT_EQ(spy->appears, 1);

    EXPECT_TRUE(press(0));
    EXPECT_EQ(spy->downs, 1);
    ASSERT_EQ(triggered.size(), 1u);
    EXPECT_EQ(triggered[0], spy);
    // The device hands the peer notification to every displayed action, the source included.
    EXPECT_EQ(spy->peer_notes, 1);

    EXPECT_TRUE(release(0));
    EXPECT_EQ(spy->ups, 1);
    EXPECT_EQ(spy->peer_notes, 2);

    // A second release without a press reaches nothing.
    release(0);
    EXPECT_EQ(spy->ups, 1);
}

TEST_F(DeviceViewModel, ReleaseAfterAPageSwitchReachesNeitherPage)
{
    auto first = spy_at(p0, 0, 0);
    auto second = spy_at(p1, 0, 0);
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    press(0);
    ASSERT_TRUE(device->switch_to_profile(p1.UUID, 0));
    EXPECT_EQ(keypad->action_at({0, 0}), second);
    release(0);

    EXPECT_EQ(first->downs, 1);
    EXPECT_EQ(first->ups, 0);
    EXPECT_GE(first->stops, 1); // told to end its press work when it left the key
    EXPECT_EQ(first->disappears, 1);
    EXPECT_EQ(second->downs, 0);
    EXPECT_EQ(second->ups, 0);
}

TEST_F(DeviceViewModel, KeyUpThatSwitchesThePageRunsButTheNewPageGetsNothing)
{
    auto first = spy_at(p0, 0, 0);
    auto second = spy_at(p1, 0, 0);
    first->on_up = [this] { device->switch_to_profile(p1.UUID, 0); };
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    press(0);
    release(0);
    EXPECT_EQ(first->ups, 1);
    EXPECT_EQ(device->displayed_page, p1.UUID);
    EXPECT_EQ(second->downs + second->ups, 0);
}

TEST_F(DeviceViewModel, InactiveSessionKeepsPressesFromActions)
{
    auto spy = spy_at(p0, 0, 0);
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));

    EXPECT_TRUE(press(0, 0));
    EXPECT_TRUE(release(0, 1));
    EXPECT_EQ(spy->downs, 0);
    EXPECT_EQ(spy->ups, 0);
    EXPECT_TRUE(triggered.empty());
    EXPECT_FALSE(device->dispatch_state(page_event(tcv::hw::page_command::Next), 0));
    EXPECT_EQ(device->displayed_page, p0.UUID);
}

TEST_F(DeviceViewModel, InvalidActionShowsNoTriggerButNotifiesPeers)
{
    auto spy = spy_at(p0, 0, 0, false);
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    press(0);
    release(0);
    EXPECT_EQ(spy->downs + spy->ups, 0);
    EXPECT_TRUE(triggered.empty());
    EXPECT_EQ(spy->peer_notes, 2);
}

TEST_F(DeviceViewModel, EventsOutsideTheGridOrWithoutAControllerAreNotTaken)
{
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    EXPECT_FALSE(press(15));
    EXPECT_FALSE(press(-1));
    tcv::hw::ctrlState_t dial;
    dial.type = tcv::hw::event_type::Dial;
    EXPECT_FALSE(device->dispatch_state(dial, 1));
    tcv::hw::ctrlState_t swipe;
    swipe.type = tcv::hw::event_type::TouchStrip;
    swipe.index = tcv::hw::touch_kind::Swipe;
    swipe.set<std::uint32_t>(0, 3);
    EXPECT_FALSE(device->dispatch_state(swipe, 1));
    EXPECT_EQ(device->displayed_page, p0.UUID);
}

TEST_F(DeviceViewModel, DefaultPageFillsEmptyKeys)
{
    ASSERT_TRUE(device->switch_to_profile(p1.UUID, 0));
    const auto inherited = keypad->action_at({3, 0});
    ASSERT_TRUE(inherited);
    EXPECT_EQ(inherited->address().page, pd.UUID);
    EXPECT_FALSE(keypad->action_at({4, 0}));
}

TEST_F(DeviceViewModel, PageNavigationKeysStepThroughThePages)
{
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    press(1);
    release(1);
    EXPECT_EQ(device->displayed_page, p1.UUID);

    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    press(2);
    release(2);
    EXPECT_EQ(device->displayed_page, p2.UUID); // wraps to the last page
}

TEST_F(DeviceViewModel, PageEventsWrapAndRefuseOutOfRangeTargets)
{
    struct Case {
        const char *what;
        tcv::dom::Profile *from;
        tcv::hw::ctrlState_t event;
        bool result;
        tcv::dom::Profile *shown;
    };
    const std::vector<Case> cases{
        {"next from the last page", &p2, page_event(tcv::hw::page_command::Next), true, &p0},
        {"previous from the first page", &p0, page_event(tcv::hw::page_command::Previous), true, &p2},
        {"next inside a folder", &folder, page_event(tcv::hw::page_command::Next), true, &p1},
        {"go to page 2", &p0, page_event(tcv::hw::page_command::GoTo, 2), true, &p2},
        {"go to page 5", &p0, page_event(tcv::hw::page_command::GoTo, 5), false, &p0},
        {"released", &p0, page_event(tcv::hw::page_command::Next, 0, false), false, &p0},
        {"unknown command", &p0, page_event(7), false, &p0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(device->switch_to_profile(c.from->UUID, 0));
        EXPECT_EQ(device->dispatch_state(c.event, 1), c.result);
        EXPECT_EQ(device->displayed_page, c.shown->UUID);
    }

    const tcv::dom::Profile &single = ProfileBuilder::page(b, 0);
    ASSERT_TRUE(device->switch_to_profile(single.UUID, 0));
    EXPECT_FALSE(device->dispatch_state(page_event(tcv::hw::page_command::Next), 1));
}

TEST_F(DeviceViewModel, FolderOpensAndGoesBackToItsParent)
{
    auto top = spy_at(p0, 0, 0);
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    ASSERT_TRUE(device->switch_to_profile(folder.UUID, 0));
    EXPECT_EQ(device->displayed_page, folder.UUID);
    EXPECT_EQ(device->displayed_umbrella(), a.UUID);
    const auto shown = keypad->action_at({0, 0});
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->address().page, folder.UUID);
    EXPECT_EQ(top->disappears, 1);
    // A folder is never recorded as the profile's current page.
    EXPECT_EQ(store->find_umbrella_record(a.UUID)->Pages.Current, p0.UUID);

    ASSERT_TRUE(device->switch_to_profile(folder.parent, 0));
    EXPECT_EQ(device->displayed_page, p0.UUID);
    EXPECT_EQ(keypad->action_at({0, 0}), top);
    EXPECT_EQ(top->appears, 2);
}

TEST_F(DeviceViewModel, ProfileSwitchShowsTheCurrentPageAndRemembersThePreferredProfile)
{
    ASSERT_TRUE(device->switch_to_profile(p1.UUID, 0));
    EXPECT_EQ(store->find_umbrella_record(a.UUID)->Pages.Current, p1.UUID);
    ASSERT_TRUE(device->switch_to_profile(pd.UUID, 0));
    EXPECT_EQ(store->find_umbrella_record(a.UUID)->Pages.Current, p1.UUID); // the default page is never current

    ASSERT_TRUE(device->switch_to_profile(b.UUID, 0));
    EXPECT_EQ(device->displayed_page, b.Pages.Current);
    EXPECT_EQ(device->displayed_umbrella(), b.UUID);
    ASSERT_FALSE(preferences.empty());
    const auto &last = preferences.back();
    EXPECT_EQ(last.group, (std::vector<std::string>{"Devices", "D1", "TCVProfilesInfo"}));
    EXPECT_EQ(last.key, "TCVProfilesPreferred");
    EXPECT_EQ(last.value, uuids::to_string(b.UUID));

    ASSERT_TRUE(device->switch_to_profile(a.UUID, 0));
    EXPECT_EQ(device->displayed_page, p1.UUID);
}

TEST_F(DeviceViewModel, FailedSwitchesChangeNothing)
{
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    const auto writes = preferences.size();
    int changes = 0;
    QObject::connect(device.get(), &Device::displayed_profile_changed, [&changes](std::string) { ++changes; });

    EXPECT_FALSE(device->switch_to_profile(foreign.UUID, 0));       // another device's profile
    EXPECT_FALSE(device->switch_to_profile(uuids::random_uuid(), 0)); // unknown
    EXPECT_FALSE(device->switch_to_profile(uuids::uuid(), 0x8000));   // no temporary switch to end
    EXPECT_FALSE(device->switch_to_page(3, 0));
    EXPECT_EQ(device->displayed_page, p0.UUID);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(preferences.size(), writes);
}

TEST_F(DeviceViewModel, TemporarySwitchReturnsToThePageItLeft)
{
    ASSERT_TRUE(device->switch_to_profile(p2.UUID, 0));
    const auto writes = preferences.size();

    ASSERT_TRUE(device->switch_to_profile(b.UUID, 0x8000));
    EXPECT_TRUE(device->in_temporary_profile);
    EXPECT_EQ(device->return_page, p2.UUID);
    ASSERT_TRUE(device->switch_to_profile(p1.UUID, 0)); // stays temporary
    EXPECT_TRUE(device->in_temporary_profile);
    EXPECT_EQ(device->return_page, p2.UUID);
    EXPECT_EQ(preferences.size(), writes);

    ASSERT_TRUE(device->switch_to_profile(uuids::uuid(), 0x8000));
    EXPECT_EQ(device->displayed_page, p2.UUID);
    EXPECT_FALSE(device->in_temporary_profile);
    EXPECT_TRUE(device->temporary_umbrella.is_nil());
    ASSERT_EQ(preferences.size(), writes + 1);
    EXPECT_EQ(preferences.back().value, uuids::to_string(a.UUID));
}

TEST_F(DeviceViewModel, ControllerKindIsAddedOnce)
{
    auto another = std::make_shared<Keypad>("D1", tcv::hw::model_info(model_key).group(Controller::Keypad),
                                            store->device_map.at("D1"));
    EXPECT_FALSE(device->add_controller(another));
    EXPECT_EQ(adapter->controllerKinds(), (std::set<int>{1}));
}

TEST_F(DeviceViewModel, FindsProfilesByWholeApplicationIdentifier)
{
    store->find_umbrella_record(b.UUID)->AppIdentifier = "*";
    EXPECT_EQ(device->find_profile_for_application("*"), b.UUID);
    EXPECT_TRUE(device->find_profile_for_application("").is_nil());
    EXPECT_TRUE(device->find_profile_for_application("com.example").is_nil());
}

} // namespace
