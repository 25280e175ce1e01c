// Queries that read the devices' view models, and the two profile switches that act through them.

#include <QCoreApplication>

#include "audit_queries_live_support.h"
#include "support/test_support.h"

namespace {

using namespace cqtest;

class LiveQueries : public LiveCoreFixture {};

TEST_F(LiveQueries, ControllerDimensionsComeFromTheDevicesControllers)
{
    EXPECT_EQ(core->controller_dimensions("D1", 1), std::make_pair(5, 3));
    EXPECT_EQ(core->controller_dimensions("D2", 1), std::make_pair(4, 2));
    EXPECT_EQ(core->controller_dimensions("D1", 2), std::make_pair(0, 0)); // no dials on D1
    EXPECT_EQ(core->controller_dimensions("nope", 1), std::make_pair(0, 0));
}

TEST_F(LiveQueries, OnTheDefaultPageOnlyWhileTheDeviceShowsIt)
{
    EXPECT_FALSE(core->is_on_default_page("D1"));
    ASSERT_TRUE(core->switch_device_profile("D1", lib.default_page, 0));
    EXPECT_TRUE(core->is_on_default_page("D1"));
    ASSERT_TRUE(core->switch_device_profile("D1", lib.folder_on_default, 0));
    EXPECT_FALSE(core->is_on_default_page("D1"));
}

TEST_F(LiveQueries, ActionSwitchIsQueuedAndRunsInALaterTurn)
{
    EXPECT_TRUE(core->switch_to_profile("D1", lib.page1, 0));
    EXPECT_EQ(shown_page(), lib.page0); // nothing happens before the event loop turns
    testsupport::drain_events();
    EXPECT_EQ(shown_page(), lib.page1);

    // A folder is found like a page.
    EXPECT_TRUE(core->switch_to_profile("D1", lib.nested_folder, 0));
    testsupport::drain_events();
    EXPECT_EQ(shown_page(), lib.nested_folder);
}

TEST_F(LiveQueries, ActionSwitchToAPageOfAnotherDeviceQueuesNothing)
{
    const auto d2_page = core->ordered_pages(lib.other).front();
    EXPECT_FALSE(core->switch_to_profile("D1", d2_page, 0));
    EXPECT_FALSE(core->switch_to_profile("D1", uuids::random_uuid(), 0));
    testsupport::drain_events();
    EXPECT_EQ(shown_page(), lib.page0);
    EXPECT_TRUE(displayed_changes.empty());
}

TEST_F(LiveQueries, QueuedSwitchOfADeviceThatWentAwayDoesNothing)
{
    EXPECT_TRUE(core->switch_to_profile("D1", lib.page1, 0));
    core->destroy_device_viewmodel("D1");
    testsupport::drain_events(); // must not reach the dropped view model
    EXPECT_EQ(core->device_viewmodel("D1"), nullptr);
    EXPECT_TRUE(displayed_changes.empty());
}

TEST_F(LiveQueries, ApplicationSwitchShowsTheProfileOfTheApplication)
{
    EXPECT_TRUE(core->switch_to_application_profile("com.example.app"));
    EXPECT_EQ(shown_umbrella("D1"), lib.preset);
    EXPECT_EQ(shown_umbrella("D2"), lib.other); // no profile of D2 belongs to the application

    // Showing it already: no new switch.
    displayed_changes.clear();
    EXPECT_TRUE(core->switch_to_application_profile("com.example.app"));
    EXPECT_TRUE(displayed_changes.empty());
}

TEST_F(LiveQueries, ApplicationSwitchFallsBackToTheProfileOfAnyApplication)
{
    core->set_umbrella_smart_profile_process(lib.loose, "*");
    EXPECT_TRUE(core->switch_to_application_profile("com.example.unknown"));
    EXPECT_EQ(shown_umbrella("D1"), lib.loose);
    EXPECT_EQ(shown_umbrella("D2"), lib.other);
}

TEST_F(LiveQueries, ApplicationSwitchLeavesDevicesAloneWhenItMayNotOrHasNothing)
{
    // No profile for the application and none for "*".
    EXPECT_TRUE(core->switch_to_application_profile("com.example.unknown"));
    EXPECT_EQ(shown_page("D1"), lib.page0);

    core->smart_profiles_enabled = false;
    EXPECT_FALSE(core->switch_to_application_profile("com.example.app"));
    EXPECT_EQ(shown_umbrella("D1"), lib.main);

    // A device in a temporary profile is skipped.
    core->smart_profiles_enabled = true;
    device("D1").in_temporary_profile = true;
    EXPECT_TRUE(core->switch_to_application_profile("com.example.app"));
    EXPECT_EQ(shown_umbrella("D1"), lib.main);
    EXPECT_TRUE(displayed_changes.empty());
}

} // namespace
