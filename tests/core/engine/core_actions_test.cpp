#include "actions/core/action0.h"
#include "core/model/packaging/exporter.h"
#include "core/engine/core/default_title_styles.h"
#include "core_queries_support.h"

namespace {

using namespace cqtest;

class CoreActions : public CoreFixture {};

TEST_F(CoreActions, StoredLookupsMatchTheManifests)
{
    const auto disk = reread(lib.main);
    const auto &keypad = disk.Pages.profiles.at(lib.page0).Controllers.at(tcv::Controller::Keypad);
    for (const auto &[position, action] : keypad.Actions) {
        const auto address = at(lib.page0, tcv::Controller::Keypad, position.column, position.row);
        EXPECT_EQ(core->stored_action_id(address), action.UUID);
        const auto copy = core->stored_action(address);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->ActionID, action.ActionID);
    }
    EXPECT_EQ(core->stored_action_id(at(lib.page0, tcv::Controller::Keypad, 4, 0)), "");
    EXPECT_FALSE(core->stored_action(at(uuids::random_uuid(), tcv::Controller::Keypad, 0, 0)));
}

TEST_F(CoreActions, ExistingActionsAreThoseOnPagesOnly)
{
    // Count from the manifests: top-level actions of every page, neither folders nor children.
    int expected = 0;
    for (const auto &umbrella : {lib.main, lib.preset, lib.loose, lib.other})
        for (const auto &[id, page] : reread(umbrella).Pages.profiles)
            for (const auto &[kind, controller] : page.Controllers)
                expected += static_cast<int>(controller.Actions.size());
    EXPECT_EQ(core->existing_action_count(), expected);

    int visited = 0;
    core->for_all_existing_actions([&](const tcv::Address &address, const tcv::dom::Action &action) {
        ++visited;
        EXPECT_TRUE(address.path.empty());
        EXPECT_NE(action.UUID, "com.example.deep");
        EXPECT_NE(action.UUID, "com.example.child");
    });
    EXPECT_EQ(visited, expected);

    std::vector<std::string> in_folder;
    core->for_each_action_in_profile(lib.folder_on_page0, [&](const tcv::Address &address, const tcv::dom::Action &a) {
        EXPECT_EQ(address.page, lib.folder_on_page0);
        in_folder.push_back(a.UUID);
    });
    EXPECT_EQ(in_folder.size(), 4u); // not the nested folder's action
    core->for_each_action_in_profile(lib.folder_on_page0, {});
}

TEST_F(CoreActions, NextStateOfAStoredActionWrapsAroundAndIsWritten)
{
    const auto two = at(lib.page0, tcv::Controller::Keypad, 0, 0);
    EXPECT_TRUE(core->set_action_next_state(two));
    const auto disk = reread(lib.main);
    EXPECT_EQ(disk.Pages.profiles.at(lib.page0).Controllers.at(tcv::Controller::Keypad).Actions.at({0, 0}).State, 0);
    EXPECT_TRUE(core->set_action_next_state(two));
    EXPECT_EQ(core->stored_action(two)->State, 1);

    EXPECT_FALSE(core->set_action_next_state(at(lib.page0, tcv::Controller::Keypad, 1, 0))); // one state
    EXPECT_FALSE(core->set_action_next_state(at(lib.page0, tcv::Controller::Keypad, 4, 0))); // empty
    EXPECT_TRUE(action_changes.empty());
}

TEST_F(CoreActions, LiveEditsNeedTheControllerAndChangeNothingWithout)
{
    const auto free = at(lib.page0, tcv::Controller::Keypad, 4, 0);
    EXPECT_FALSE(core->create_action(plugin_action, free, std::nullopt));
    // The plug-in's action is key-only: refused on a dial before any controller is asked.
    EXPECT_FALSE(core->create_action(plugin_action, at(lib.page0, tcv::Controller::Encoder, 0, 0), std::nullopt));
    EXPECT_FALSE(core->create_action("com.example.unknown", free, std::nullopt));
    EXPECT_FALSE(core->delete_action(at(lib.page0, tcv::Controller::Keypad, 0, 0), false));
    EXPECT_FALSE(core->move_action(at(lib.page0, tcv::Controller::Keypad, 0, 0), free));
    const auto stash = store().store_action(at(lib.page0, tcv::Controller::Keypad, 1, 0), false);
    EXPECT_FALSE(core->restore_action(stash, free, false));

    EXPECT_EQ(core->stored_action_id(at(lib.page0, tcv::Controller::Keypad, 0, 0)), "com.example.toggle");
    EXPECT_EQ(core->stored_action_id(free), "");
    EXPECT_TRUE(action_changes.empty());
    EXPECT_TRUE(removals.empty());
    EXPECT_FALSE(core->has_action(free));
    EXPECT_FALSE(core->is_mapped_action(free));
    EXPECT_TRUE(core->action_pixmap(free, 0, 0).isNull());
    EXPECT_TRUE(core->action_image(free, 0).isNull());
    EXPECT_FALSE(core->reload_key_images("D1"));
    EXPECT_TRUE(core->find_action([](auto &) { return true; }).expired());

    const auto nowhere = core->address_of("D1", 2, {1, 1});
    EXPECT_EQ(nowhere.device_id, "");
    EXPECT_TRUE(nowhere.page.is_nil());
    EXPECT_EQ(static_cast<int>(nowhere.controller), 0);
    EXPECT_EQ(nowhere.coordinates.column, -1);
    EXPECT_EQ(nowhere.coordinates.row, -1);
}

TEST_F(CoreActions, ExtractGivesAStandaloneCopyWithANewIdentity)
{
    const auto source = at(lib.page0, tcv::Controller::Keypad, 2, 0);
    const auto stash = store().store_action(source, false);
    ASSERT_TRUE(stash);
    const auto copy = core->extract_action(at(lib.page1, tcv::Controller::Keypad, 4, 2), stash);
    ASSERT_TRUE(copy);
    const auto original = core->stored_action(source);
    EXPECT_EQ(copy->UUID, original->UUID);
    EXPECT_NE(copy->ActionID, original->ActionID);
    EXPECT_EQ(copy->Actions.size(), 2u);
    EXPECT_EQ(core->stored_action_id(at(lib.page1, tcv::Controller::Keypad, 4, 2)), ""); // nothing placed
}

TEST_F(CoreActions, MakeActionBuildsAnUnplacedActionFromTheManifest)
{
    const auto action = core->make_action(plugin_action, true);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->action().UUID, plugin_action);
    EXPECT_TRUE(action->isInMultiAction());
    EXPECT_TRUE(action->address().device_id.empty());
    EXPECT_FALSE(core->make_action("com.example.unknown", false));
}

TEST_F(CoreActions, PeekActionFileNamesTheFirstActionOfTheFile)
{
    const auto file = dir / "out" / "one.tactivaAction";
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(core->mExporter->pack_actions({at(lib.page0, tcv::Controller::Keypad, 1, 0)}, file));
    EXPECT_EQ(core->peek_action_file(file), std::make_pair(1, std::string("com.example.single")));

    testsupport::write_file(dir / "out" / "junk.tactivaAction", "not a zip");
    EXPECT_EQ(core->peek_action_file(dir / "out" / "junk.tactivaAction"), std::make_pair(0, std::string()));
    EXPECT_EQ(core->peek_action_file(dir / "out" / "missing.tactivaAction"), std::make_pair(0, std::string()));
}

class DefaultTitleStyles : public CoreFixture {
protected:
    void TearDown() override
    {
        tcv::set_saved_title_style_reader({});
        core->update_actions_default_title_style();
    }
};

TEST_F(DefaultTitleStyles, SavedStylesReplaceTheBuiltInOnesPerKind)
{
    auto saved = tcv::builtin_title_style();
    saved.color = "#ff0000";
    saved.font_size = 20;
    std::vector<std::string> asked;
    tcv::set_saved_title_style_reader([&](const std::string &name) -> std::optional<std::string> {
        asked.push_back(name);
        if (name == "Encoder")
            return tcv::TitleStyle::to_json_text(saved);
        if (name == "Keypad")
            return std::string("{not json");
        return std::nullopt;
    });
    core->update_actions_default_title_style();
    EXPECT_EQ(asked, (std::vector<std::string>{"Keypad", "Encoder"}));
    EXPECT_EQ(tcv::TitleStyle::defaults_for(2), saved);
    EXPECT_EQ(tcv::TitleStyle::defaults_for(1), tcv::builtin_title_style()); // unreadable text
    EXPECT_EQ(tcv::TitleStyle::defaults_for(4), tcv::builtin_title_style());
}

} // namespace
