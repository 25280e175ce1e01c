#include "core/model/dom/action_tree.h"

#include <gtest/gtest.h>

#include "core/model/dom/folder_link.h"

namespace {

using tcv::dom::Action;
using nlohmann::json;

const uuids::uuid page_id = *uuids::uuid::from_string("00112233-4455-6677-8899-aabbccddeeff");

Action action(const std::string &type, std::vector<Action> children = {}, bool with_id = true)
{
    Action a;
    a.UUID = type;
    if (with_id)
        a.ActionID = uuids::random_uuid();
    a.Actions = std::move(children);
    return a;
}

std::vector<std::string> types(const std::vector<Action> &actions)
{
    std::vector<std::string> out;
    for (const auto &a : actions)
        out.push_back(a.UUID);
    return out;
}

TEST(DomActionTree, FolderActionIdIsExact)
{
    EXPECT_TRUE(tcv::is_folder_action_id("com.orvane.tactiva.profile.openchild"));
    EXPECT_FALSE(tcv::is_folder_action_id("com.orvane.tactiva.profile.OpenChild"));
    EXPECT_FALSE(tcv::is_folder_action_id("com.orvane.tactiva.profile.openchild "));
    EXPECT_FALSE(tcv::is_folder_action_id("com.orvane.tactiva.profile"));
}

TEST(DomActionTree, FolderLinkReplacesSettingsThatAreNoObject)
{
    Action a = action("com.orvane.tactiva.profile.openchild");
    a.Settings = json::array({1, 2});
    EXPECT_TRUE(tcv::folder_profile_uuid(a).is_nil());
    tcv::set_folder_profile_uuid(a, page_id);
    EXPECT_EQ(a.Settings, json({{"ProfileUUID", "00112233-4455-6677-8899-aabbccddeeff"}}));
    EXPECT_EQ(tcv::folder_profile_uuid(a), page_id);

    // Other settings stay; upper-case text reads as the same uuid; other text reads as nil.
    a.Settings = {{"Other", 1}, {"ProfileUUID", "00112233-4455-6677-8899-AABBCCDDEEFF"}};
    EXPECT_EQ(tcv::folder_profile_uuid(a), page_id);
    tcv::set_folder_profile_uuid(a, page_id);
    EXPECT_EQ(a.Settings["Other"], 1);
    a.Settings["ProfileUUID"] = "not a uuid";
    EXPECT_TRUE(tcv::folder_profile_uuid(a).is_nil());
}

TEST(DomActionTree, ProfileLinkReadsAndWrites)
{
    Action a = action("com.orvane.tactiva.profile.rotate");
    a.Settings = "text";
    auto link = tcv::profile_link(a);
    EXPECT_TRUE(link.device_id.empty());
    EXPECT_TRUE(link.umbrella.is_nil());

    tcv::set_profile_link(a, "@(2)[Device X]", page_id);
    EXPECT_EQ(a.Settings, json({{"DeviceUUID", "@(2)[Device X]"},
                                {"ProfileUUID", "00112233-4455-6677-8899-aabbccddeeff"}}));
    link = tcv::profile_link(a);
    EXPECT_EQ(link.device_id, "@(2)[Device X]");
    EXPECT_EQ(link.umbrella, page_id);

    a.Settings["DeviceUUID"] = 5;
    EXPECT_TRUE(tcv::profile_link(a).device_id.empty());
}

TEST(DomActionTree, ChildActionsNotInComparesDescendantsByInstanceId)
{
    // A: [x [y], z, no-id, no-type [w]]; B holds a copy of y only (deep inside).
    Action a = action("a", {action("x", {action("y")}), action("z"), action("no-id", {}, false),
                            action("", {action("w")})});
    Action b = action("b", {action("other", {a.Actions[0].Actions[0]})});

    const auto missing = tcv::child_actions_not_in(a, b);
    EXPECT_EQ(types(missing), (std::vector<std::string>{"x", "z", "w"}));
    ASSERT_EQ(missing[0].Actions.size(), 1u); // copied with its subtree

    // Against an action without children, every descendant with a type and an id counts,
    // a child of a copied action once more on its own.
    EXPECT_EQ(types(tcv::child_actions_not_in(a, action("b"))),
              (std::vector<std::string>{"x", "y", "z", "w"}));
    // A itself is never compared, and an A without children gives nothing.
    EXPECT_TRUE(tcv::child_actions_not_in(action("lonely"), b).empty());
}

TEST(DomActionTree, CollectActionRecordsSkipsActionsWithoutType)
{
    Action root = action("", {action("p", {action("c")}), action("q")});
    root.Actions[0].GenerationID = "gen-1";
    std::vector<tcv::ActionTypeRecord> records{{"earlier", std::nullopt, 1}};
    tcv::collect_action_records(root, tcv::Controller::Encoder, records);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].type_id, "earlier");
    EXPECT_EQ(records[1].type_id, "p");
    EXPECT_EQ(records[1].generation_id, "gen-1");
    EXPECT_EQ(records[2].type_id, "c");
    EXPECT_FALSE(records[2].generation_id);
    EXPECT_EQ(records[3].type_id, "q");
    for (std::size_t i = 1; i < records.size(); ++i)
        EXPECT_EQ(records[i].controller, 2);
}

TEST(DomActionTree, VisitorsSeeEveryActionEvenAfterTrue)
{
    Action root = action("r", {action("a", {action("b")}), action("c")});
    std::vector<std::string> seen;
    const bool changed = tcv::visit_action_tree(root, [&](Action &each) {
        seen.push_back(each.UUID);
        each.Name = "visited";
        return seen.size() == 1;
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(seen, (std::vector<std::string>{"r", "a", "b", "c"}));
    EXPECT_EQ(root.Actions[0].Actions[0].Name, "visited");

    tcv::dom::Profile page;
    page.Controllers[tcv::Controller::Keypad].Actions[{0, 0}] = root;
    page.Controllers[tcv::Controller::Encoder].Actions[{1, 0}] = action("e");
    page.children[page_id].Controllers[tcv::Controller::Keypad].Actions[{0, 0}] = action("in-folder");
    int count = 0;
    EXPECT_FALSE(tcv::visit_page_actions(page, [&](Action &) { return ++count, false; }));
    EXPECT_EQ(count, 5);
    int calls = 0;
    EXPECT_TRUE(tcv::visit_page_actions(page, [&](Action &each) { return ++calls, each.UUID == "e"; }));
    EXPECT_EQ(calls, 5);
}

} // namespace
