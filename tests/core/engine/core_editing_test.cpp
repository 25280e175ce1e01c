#include "core/engine/core/collect_removed.h"
#include "core_queries_support.h"

namespace {

using namespace cqtest;
using tcv::actions::RemovedAction;

class CoreEditing : public CoreFixture {};

TEST_F(CoreEditing, RenamingAProfileIsStoredAndAnnounced)
{
    EXPECT_TRUE(core->set_umbrella_name(lib.main, "Renamed"));
    EXPECT_EQ(reread(lib.main).Name, "Renamed");
    EXPECT_EQ(core->umbrella_name(lib.main), "Renamed");
    EXPECT_EQ(umbrella_changes, std::vector<std::string>{"D1"});

    EXPECT_FALSE(core->set_umbrella_name(uuids::random_uuid(), "Nobody"));
    EXPECT_EQ(umbrella_changes.size(), 1u);
}

TEST_F(CoreEditing, SmartProfileProcessIsSetAndClearedSilently)
{
    EXPECT_TRUE(core->set_umbrella_smart_profile_process(lib.main, "com.example.editor"));
    EXPECT_EQ(reread(lib.main).AppIdentifier, std::optional<std::string>("com.example.editor"));
    EXPECT_TRUE(core->set_umbrella_smart_profile_process(lib.main, ""));
    EXPECT_FALSE(reread(lib.main).AppIdentifier.has_value());
    EXPECT_EQ(core->umbrella_app_identifier(lib.main), "");
    EXPECT_TRUE(umbrella_changes.empty());
}

TEST_F(CoreEditing, BackgroundIsStoredEvenWhenNoDeviceRedisplaysIt)
{
    const auto image = dir / "bg.png";
    testsupport::write_file(image, "png");
    // The edit lands in the store, which is what the result says; D1 has no view model to redisplay.
    EXPECT_TRUE(core->set_umbrella_background(lib.main, tcv::Controller::Keypad, image.string()));
    const auto stored = core->umbrella_background(lib.main, 1);
    EXPECT_NE(stored, "main-bg.png");
    EXPECT_EQ(reread(lib.main).Backgrounds.at(tcv::Controller::Keypad), stored);

    EXPECT_TRUE(core->set_page_controller_background(lib.page1, tcv::Controller::Keypad, image.string()));
    EXPECT_FALSE(core->page_controller_background(lib.page1, 1).empty());
    EXPECT_FALSE(core->set_umbrella_background(uuids::random_uuid(), tcv::Controller::Keypad, image.string()));
}

// A profile whose folder cannot be written to: each edit says it was not stored.
TEST_F(CoreEditing, EditsTheStoreCouldNotWriteAreReportedAsFailures)
{
    const auto image = dir / "bg.png";
    testsupport::write_file(image, "png");
    const fs::path not_a_folder = dir / "plain-file";
    testsupport::write_file(not_a_folder, "a file where the profile's folder should be");
    store().find_umbrella_record(lib.main)->folder = not_a_folder / "gone.taProfile";
    store().locate_page(lib.page1).page->folder = not_a_folder / "gone-page";

    EXPECT_FALSE(core->set_umbrella_name(lib.main, "Unsaved"));
    EXPECT_EQ(core->umbrella_name(lib.main), "Unsaved"); // memory keeps it, and the views are told
    EXPECT_EQ(umbrella_changes, std::vector<std::string>{"D1"});
    EXPECT_FALSE(core->set_umbrella_smart_profile_process(lib.main, "com.example.editor"));
    EXPECT_FALSE(core->set_umbrella_background(lib.main, tcv::Controller::Keypad, image.string()));
    EXPECT_FALSE(core->set_page_controller_background(lib.page1, tcv::Controller::Keypad, image.string()));
}

TEST_F(CoreEditing, PageAndProfileEditsNeedADeviceEntryAndChangeNothingWithout)
{
    const auto before = reread(lib.main);
    EXPECT_TRUE(core->add_page("D1", lib.main, -3).is_nil());
    EXPECT_TRUE(core->clone_page("D1", 0).is_nil());
    EXPECT_FALSE(core->delete_page("D1", 0));
    EXPECT_FALSE(core->delete_umbrella(lib.main, false));
    const auto stash = store().store_profile(at(lib.page0, tcv::Controller::Keypad, 0, 0), false);
    EXPECT_TRUE(core->restore_page(stash, lib.main, 0).is_nil());

    EXPECT_EQ(reread(lib.main).Pages.Pages, before.Pages.Pages);
    EXPECT_NE(store().find_umbrella_record(lib.main), nullptr);
    EXPECT_TRUE(umbrella_changes.empty());
    EXPECT_TRUE(removals.empty());
    EXPECT_FALSE(core->delete_umbrella(uuids::random_uuid(), false));
}

TEST_F(CoreEditing, ReadOnlyIsLeftToCallersWhoAskTheCore)
{
    // The core's edits do not refuse read-only profiles; callers gate them on these answers.
    const auto page = core->ordered_pages(lib.preset).front();
    EXPECT_TRUE(core->is_umbrella_read_only(lib.preset));
    EXPECT_TRUE(core->is_page_read_only(page));
    EXPECT_FALSE(core->is_umbrella_read_only(lib.main));
    EXPECT_FALSE(core->is_page_read_only(lib.nested_folder));
}

std::vector<std::string> ids(const std::vector<RemovedAction> &removed)
{
    std::vector<std::string> out;
    for (const auto &r : removed)
        out.push_back(r.action_identifier);
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(CoreEditing, CollectRemovedSkipsBackToParentAndAutomaticNavigation)
{
    const std::vector<std::string> with_navigation{"com.example.deep", "com.example.old.a",
                                                   "com.orvane.tactiva.profile.openchild"};
    auto without = with_navigation;
    without.push_back("com.orvane.tactiva.page.next");
    std::sort(without.begin(), without.end());

    const struct {
        const char *model;
        std::vector<std::string> expected;
    } cases[] = {{keypad_model, with_navigation}, {dial_model, without}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        const auto removed = tcv::collect_removed(store(), c.model, tcv::removal_query_for_page(lib.folder_on_page0));
        EXPECT_EQ(ids(removed), c.expected);
        for (const auto &r : removed)
            EXPECT_EQ(r.controller_kind, 1);
    }
}

TEST_F(CoreEditing, CollectRemovedReportsChildrenOfContainersAndGenerations)
{
    ASSERT_TRUE(store().update_action_value(at(lib.page0, tcv::Controller::Keypad, 1, 0), [](tcv::dom::Action &a) {
        a.GenerationID = "gen-7";
        return true;
    }));
    const auto removed = tcv::collect_removed(store(), dial_model, tcv::removal_query_for_umbrella(lib.main));
    const auto all = ids(removed);
    for (const char *id : {"com.example.child", "com.example.child2", "com.orvane.tactiva.multiactions.routine",
                           "com.example.deep", "com.example.single"})
        EXPECT_NE(std::find(all.begin(), all.end(), id), all.end()) << id;
    const auto single = std::find_if(removed.begin(), removed.end(),
                                     [](auto &r) { return r.action_identifier == "com.example.single"; });
    ASSERT_NE(single, removed.end());
    EXPECT_EQ(single->generation, std::optional<std::string>("gen-7"));
}

} // namespace
