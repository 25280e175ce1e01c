#include <algorithm>
#include <functional>
#include <utility>

#include <QCoreApplication>

#include "core_queries_support.h"
#include "support/test_support.h"

namespace {

using namespace cqtest;

void walk(const tcv::dom::Profile &page, const std::function<void(const tcv::dom::Profile &)> &visit)
{
    visit(page);
    for (const auto &[id, child] : page.children)
        walk(child, visit);
}

class CoreQueries : public CoreFixture {};

TEST_F(CoreQueries, ProfileAndPageAnswersMatchTheStoredManifests)
{
    int pages_compared = 0;
    for (const auto &umbrella : {lib.main, lib.preset, lib.loose, lib.other}) {
        SCOPED_TRACE(uuids::to_string(umbrella));
        const auto disk = reread(umbrella);
        EXPECT_EQ(core->umbrella_name(umbrella), disk.Name);
        EXPECT_EQ(core->is_umbrella_read_only(umbrella), disk.ReadOnly.value_or(false));
        EXPECT_EQ(core->umbrella_app_identifier(umbrella), disk.AppIdentifier.value_or(""));
        EXPECT_EQ(core->default_page(umbrella), disk.Pages.Default);
        EXPECT_EQ(core->current_page(umbrella), disk.Pages.Current);
        EXPECT_EQ(core->ordered_pages(umbrella), disk.Pages.Pages);
        EXPECT_EQ(core->page_count(umbrella), static_cast<int>(disk.Pages.Pages.size()));
        const auto current = std::find(disk.Pages.Pages.begin(), disk.Pages.Pages.end(), disk.Pages.Current);
        EXPECT_EQ(core->current_page_index(umbrella), static_cast<int>(current - disk.Pages.Pages.begin()));
        const auto bg = disk.Backgrounds.find(tcv::Controller::Keypad);
        EXPECT_EQ(core->umbrella_background(umbrella, 1), bg == disk.Backgrounds.end() ? "" : bg->second);

        for (const auto &[id, top] : disk.Pages.profiles)
            walk(top, [&](const tcv::dom::Profile &page) {
                SCOPED_TRACE(page.Name);
                ++pages_compared;
                EXPECT_TRUE(core->page_exists(page.UUID));
                EXPECT_EQ(core->umbrella_of_page(page.UUID), umbrella);
                EXPECT_EQ(core->page_name(page.UUID), page.Name);
                EXPECT_EQ(core->page_icon(page.UUID), page.Icon);
                EXPECT_EQ(fs::path(core->page_path(page.UUID)), page.folder);
                EXPECT_EQ(core->is_page_read_only(page.UUID), disk.ReadOnly.value_or(false));
                EXPECT_EQ(core->default_page_of(page.UUID), disk.Pages.Default);
                int actions = 0;
                for (const auto &[kind, controller] : page.Controllers)
                    actions += static_cast<int>(controller.Actions.size());
                EXPECT_EQ(core->page_action_count(page.UUID), actions);
                const auto keypad = page.Controllers.find(tcv::Controller::Keypad);
                EXPECT_EQ(core->page_controller_background(page.UUID, 1),
                          keypad == page.Controllers.end() ? "" : keypad->second.Background);
                const auto listed = std::find(disk.Pages.Pages.begin(), disk.Pages.Pages.end(), page.UUID);
                EXPECT_EQ(core->page_index(umbrella, page.UUID),
                          listed == disk.Pages.Pages.end() ? -1 : static_cast<int>(listed - disk.Pages.Pages.begin()));
            });
    }
    // Three pages and three folders in the main profile, two pages in each other profile (the
    // store gives the dial profile the default page it lacked when it loaded).
    EXPECT_EQ(pages_compared, 12);
    // Spot checks that the comparison above saw the content the fixture wrote.
    EXPECT_EQ(core->page_action_count(lib.page0), 5); // children of the multi-action not counted
    EXPECT_EQ(core->page_name(lib.folder_on_page0), "Folder");
    EXPECT_TRUE(core->is_page_read_only(core->ordered_pages(lib.preset).front()));
    EXPECT_FALSE(core->is_umbrella_read_only(lib.loose));
}

TEST_F(CoreQueries, MissingThingsGiveTheEmptyAnswers)
{
    const auto unknown = uuids::random_uuid();
    EXPECT_TRUE(core->umbrella_of_page(unknown).is_nil());
    EXPECT_EQ(core->umbrella_name(unknown), "");
    EXPECT_EQ(core->page_name(unknown), "");
    EXPECT_FALSE(core->page_exists(unknown));
    EXPECT_EQ(core->page_path(unknown), "");
    EXPECT_TRUE(core->resolve_page(unknown).is_nil());
    EXPECT_EQ(core->page_count(unknown), -1);
    EXPECT_EQ(core->current_page_index(unknown), -1);
    EXPECT_TRUE(core->ordered_pages(unknown).empty());
    EXPECT_EQ(core->page_action_count(unknown), 0);
    EXPECT_EQ(core->umbrella_background(lib.main, 2), "");
    EXPECT_EQ(core->page_index(lib.main, lib.folder_on_page0), -1);
    EXPECT_EQ(core->page_index(lib.main, core->ordered_pages(lib.preset).front()), -1);
    EXPECT_EQ(core->controller_dimensions("D1", 1), std::make_pair(0, 0)); // no device view model
    // A device without an entry shows nothing, and nothing counts as its default page.
    EXPECT_TRUE(core->is_on_default_page("nope"));
}

TEST_F(CoreQueries, ResolvePageReturnsTheParentOrTheCurrentPageForFoldersOfTheDefaultPage)
{
    const std::vector<std::pair<uuids::uuid, uuids::uuid>> cases{
        {lib.page0, {}},
        {lib.default_page, {}},
        {lib.folder_on_page0, lib.page0},
        {lib.nested_folder, lib.folder_on_page0},
        {lib.folder_on_default, lib.page1}, // the current page
    };
    for (const auto &[page, parent] : cases)
        EXPECT_EQ(core->resolve_page(page), parent) << core->page_name(page);
}

TEST_F(CoreQueries, VisitsListedPagesThenTheirFoldersPreOrder)
{
    std::vector<std::pair<uuids::uuid, uuids::uuid>> seen;
    core->for_each_profile_in_umbrella(lib.main, [&](const uuids::uuid &page, const uuids::uuid &parent) {
        seen.emplace_back(page, parent);
    });
    const std::vector<std::pair<uuids::uuid, uuids::uuid>> expected{
        {lib.page0, {}},
        {lib.folder_on_page0, lib.page0},
        {lib.nested_folder, lib.folder_on_page0},
        {lib.page1, {}},
    }; // the default page is not in the ordered list
    EXPECT_EQ(seen, expected);

    core->for_each_profile_in_umbrella(lib.main, {});
    bool called = false;
    core->for_each_profile_in_umbrella(uuids::random_uuid(), [&](auto &, auto &) { called = true; });
    EXPECT_FALSE(called);
}

TEST_F(CoreQueries, ProfilesInstalledByAPlugin)
{
    EXPECT_EQ(core->umbrellas_installed_by_plugin(plugin_id, true), std::vector<uuids::uuid>{lib.preset});
    // "loose" has no read-only value and never matches; "other" is explicitly writable.
    EXPECT_EQ(core->umbrellas_installed_by_plugin(plugin_id, false), std::vector<uuids::uuid>{lib.other});
    EXPECT_TRUE(core->umbrellas_installed_by_plugin("com.example.none", true).empty());

    EXPECT_EQ(core->find_umbrella_from_plugin(plugin_id, "Streaming", "D2"), lib.other);
    const auto any = core->find_umbrella_from_plugin(plugin_id, "Streaming", "");
    EXPECT_TRUE(any == lib.preset || any == lib.loose || any == lib.other);
    EXPECT_TRUE(core->find_umbrella_from_plugin(plugin_id, "Gaming", "").is_nil());
    EXPECT_TRUE(core->find_umbrella_from_plugin(plugin_id, "Streaming", "D3").is_nil());
}

TEST_F(CoreQueries, MissingPluginsNameAbsentAndOlderPlugins)
{
    // Installed 2.1: the action made with 2.1 is satisfied, the one made with 3.0 (in a folder) is
    // not; com.example.newer is not installed at all.
    auto missing = core->missing_plugins(lib.main);
    std::sort(missing.begin(), missing.end(), [](auto &a, auto &b) { return a.UUID < b.UUID; });
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_EQ(missing[0].UUID, plugin_id);
    EXPECT_EQ(missing[0].Version, "3.0");
    EXPECT_EQ(missing[1].UUID, "com.example.newer");
    EXPECT_TRUE(core->missing_plugins(lib.preset).empty());
    EXPECT_TRUE(core->missing_plugins(uuids::random_uuid()).empty());

    const auto stash = store().store_action(at(lib.page0, tcv::Controller::Keypad, 3, 0), false);
    ASSERT_TRUE(stash);
    EXPECT_TRUE(core->missing_plugins_for_stash(*stash).empty());
    const auto folder_stash = store().store_action(at(lib.page0, tcv::Controller::Keypad, 4, 2), false);
    ASSERT_TRUE(folder_stash);
    const auto for_folder = core->missing_plugins_for_stash(*folder_stash);
    ASSERT_EQ(for_folder.size(), 1u);
    EXPECT_EQ(for_folder[0].Version, "3.0");
}

TEST_F(CoreQueries, ActionSupportsTheControllersItsManifestLists)
{
    EXPECT_TRUE(core->action_supports_controller(plugin_action, 1));
    EXPECT_FALSE(core->action_supports_controller(plugin_action, 2));
    EXPECT_FALSE(core->action_supports_controller("com.example.unknown", 1));
}

TEST_F(CoreQueries, SwitchesNeedADeviceEntry)
{
    // No device has a view model here, so nothing is queued.
    EXPECT_FALSE(core->switch_to_profile("D1", lib.page0, 0));
    EXPECT_FALSE(core->switch_to_profile("nope", lib.page0, 0));
    testsupport::drain_events();
    EXPECT_TRUE(core->switch_to_application_profile("com.example.app"));
    core->smart_profiles_enabled = false;
    EXPECT_FALSE(core->switch_to_application_profile("com.example.app"));
    EXPECT_TRUE(umbrella_changes.empty());
}

} // namespace
