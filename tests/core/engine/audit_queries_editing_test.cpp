// Profile and page edits through the core on devices that have view models.

#include <algorithm>

#include "audit_queries_live_support.h"

namespace {

using namespace cqtest;
using tcv::actions::RemovedAction;

std::vector<std::string> sorted_ids(const std::vector<RemovedAction> &removed)
{
    std::vector<std::string> out;
    for (const auto &r : removed)
        out.push_back(r.action_identifier);
    std::sort(out.begin(), out.end());
    return out;
}

bool contains(const std::vector<std::string> &ids, const std::string &id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

class LiveEditing : public LiveCoreFixture {};

TEST_F(LiveEditing, AddPageBelowOnePutsItFirstAndAnnouncesIt)
{
    const auto page = core->add_page("D1", lib.main, -3);
    ASSERT_FALSE(page.is_nil());
    EXPECT_EQ(core->ordered_pages(lib.main).front(), page);
    EXPECT_EQ(reread(lib.main).Pages.Pages.front(), page);
    EXPECT_EQ(umbrella_changes, std::vector<std::string>{"D1"});
}

TEST_F(LiveEditing, ClonedAndRestoredPagesAreAnnounced)
{
    const auto copy = core->clone_page("D1", 0);
    ASSERT_FALSE(copy.is_nil());
    EXPECT_EQ(core->page_index(lib.main, copy), 1);
    EXPECT_EQ(core->page_action_count(copy), core->page_action_count(lib.page0));

    const auto stash = store().store_profile(at(lib.page1, tcv::Controller::Keypad, 0, 0), false);
    const auto restored = core->restore_page(stash, lib.main, 0);
    ASSERT_FALSE(restored.is_nil());
    EXPECT_NE(core->page_index(lib.main, restored), -1);
    EXPECT_EQ(umbrella_changes, (std::vector<std::string>{"D1", "D1"}));
}

TEST_F(LiveEditing, BackgroundEditsRedisplayTheShownPage)
{
    const auto image = dir / "bg.png";
    testsupport::write_file(image, "png");
    EXPECT_TRUE(core->set_umbrella_background(lib.main, tcv::Controller::Keypad, image.string()));
    EXPECT_EQ(shown_page(), lib.page0);
    EXPECT_TRUE(core->set_page_controller_background(lib.nested_folder, tcv::Controller::Keypad, image.string()));
    EXPECT_FALSE(core->page_controller_background(lib.nested_folder, 1).empty());
    EXPECT_EQ(shown_page(), lib.page0);
    EXPECT_FALSE(core->set_page_controller_background(uuids::random_uuid(), tcv::Controller::Keypad,
                                                      image.string()));
}

TEST_F(LiveEditing, DeletingAPageReportsItsActionsButNotAutomaticNavigation)
{
    // D1's model keeps page navigation keys itself: its next/previous keys are not reported.
    ASSERT_TRUE(core->delete_page("D1", 0));
    EXPECT_EQ(core->ordered_pages(lib.main), std::vector<uuids::uuid>{lib.page1});
    EXPECT_EQ(umbrella_changes, std::vector<std::string>{"D1"});
    ASSERT_EQ(removals.size(), 1u);
    const auto ids = sorted_ids(removals[0]);
    for (const char *id : {"com.example.toggle", "com.example.single", "com.example.child", "com.example.deep",
                           "com.example.old.a", "com.orvane.tactiva.profile.openchild"})
        EXPECT_TRUE(contains(ids, id)) << id;
    for (const char *id : {"com.orvane.tactiva.profile.backtoparent", "com.orvane.tactiva.page.next",
                           "com.orvane.tactiva.page.previous", "com.example.newer.a"})
        EXPECT_FALSE(contains(ids, id)) << id;
}

TEST_F(LiveEditing, DeletingTheOnlyPageReportsTheWholeProfile)
{
    ASSERT_TRUE(core->switch_device_profile("D2", lib.other, 0));
    const auto d2_page = core->ordered_pages(lib.other).front();
    ASSERT_TRUE(store().update_controller_value(d2_page, tcv::Controller::Keypad, [](tcv::dom::Controller &c) {
        c.Actions[{0, 0}] = make_action("com.example.on.page");
        return true;
    }));
    const auto d2_default = core->default_page(lib.other);
    ASSERT_FALSE(d2_default.is_nil());
    ASSERT_TRUE(store().update_controller_value(d2_default, tcv::Controller::Keypad, [](tcv::dom::Controller &c) {
        c.Actions[{1, 0}] = make_action("com.example.on.default");
        return true;
    }));

    ASSERT_TRUE(core->delete_page("D2", 0));
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(sorted_ids(removals[0]), (std::vector<std::string>{"com.example.on.default", "com.example.on.page"}));
}

TEST_F(LiveEditing, DeletingABadPageIndexReportsNothingAndFails)
{
    for (const int index : {-1, 2, 7}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(core->delete_page("D1", index));
    }
    EXPECT_EQ(core->page_count(lib.main), 2);
    EXPECT_TRUE(umbrella_changes.empty());
    EXPECT_TRUE(removals.empty());
}

TEST_F(LiveEditing, DeletingTheShownOnlyProfileMakesANewOneFirst)
{
    ASSERT_TRUE(core->switch_device_profile("D2", lib.other, 0));
    ASSERT_TRUE(core->delete_umbrella(lib.other, false));
    EXPECT_EQ(store().find_umbrella_record(lib.other), nullptr);
    const auto shown = shown_umbrella("D2");
    ASSERT_FALSE(shown.is_nil());
    EXPECT_NE(shown, lib.other);
    EXPECT_FALSE(core->default_page(shown).is_nil()); // made with a default page
    EXPECT_EQ(umbrella_changes, std::vector<std::string>{"D2"});
}

TEST_F(LiveEditing, DeletingTheShownProfileMovesToAnotherOfTheDevice)
{
    ASSERT_TRUE(core->delete_umbrella(lib.main, false));
    const auto shown = shown_umbrella("D1");
    EXPECT_TRUE(shown == lib.preset || shown == lib.loose);
    EXPECT_EQ(store().find_umbrella_record(lib.main), nullptr);
    EXPECT_EQ(umbrella_changes, std::vector<std::string>{"D1"});
    ASSERT_EQ(removals.size(), 1u);
    const auto ids = sorted_ids(removals[0]);
    EXPECT_TRUE(contains(ids, "com.example.deep"));
    EXPECT_TRUE(contains(ids, "com.example.newer.a"));
    EXPECT_FALSE(contains(ids, "com.orvane.tactiva.profile.backtoparent"));
}

TEST_F(LiveEditing, DeletingAProfileThatIsNotShownSwitchesNothingAndMaySkipTheReport)
{
    ASSERT_TRUE(core->delete_umbrella(lib.preset, true));
    EXPECT_EQ(shown_page(), lib.page0);
    EXPECT_TRUE(displayed_changes.empty());
    EXPECT_EQ(store().find_umbrella_record(lib.preset), nullptr);
    EXPECT_EQ(umbrella_changes, std::vector<std::string>{"D1"});

    // Skipping the report holds even for a profile full of actions.
    ASSERT_TRUE(core->switch_device_profile("D1", lib.loose, 0));
    ASSERT_TRUE(core->delete_umbrella(lib.main, true));
    EXPECT_TRUE(removals.empty());
}

} // namespace

namespace {

using namespace cqtest;

class LiveBackup : public LiveCoreFixture {};

TEST_F(LiveBackup, RestoringABackupRebuildsTheDeviceEntriesWhateverTheImporterSays)
{
    const auto before = core->device_viewmodel("D1");
    int devices_changed = 0;
    QObject listening; // ends the connection with the test's own counter
    QObject::connect(core.get(), &tcv::Core::devices_changed, &listening, [&] { ++devices_changed; });

    // An unreadable archive: the importer's failure is the result, the profiles stay.
    testsupport::write_file(dir / "broken.tactivaBackup", "not an archive");
    EXPECT_FALSE(core->restore_backup(dir / "broken.tactivaBackup"));
    EXPECT_EQ(devices_changed, 1);
    const auto after = core->device_viewmodel("D1");
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before); // a new view model over the store
    EXPECT_NE(core->device_viewmodel("D2"), nullptr);
    EXPECT_NE(store().find_umbrella_record(lib.main), nullptr);
}

} // namespace
