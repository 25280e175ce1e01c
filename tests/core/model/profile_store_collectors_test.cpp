#include <map>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/model/profiles/collectors.h"
#include "core/model/profiles/stash_steps.h"
#include "profile_store_support.h"

namespace {

namespace fs = std::filesystem;
using storetest::address;
using tcv::Controller;
using tcv::dom::Action;
using tcv::dom::ActionOrigin;

// The fixture's store with plug-in records on its actions:
//   P1 0,0 multi (com.example.multi 1.2) with children C0 (com.example.p 1.2),
//          C1 (com.example.p 1.10) and below C1 C10 (built-in)
//   P1 1,0 folder action (com.example.nav 2.0) opening F1 -> F2, where A2 is com.example.deep 3.0
//   P2 dial (com.example.p 1.9), D2's Q (com.example.other 0.1)
class ProfileStoreCollectors : public storetest::StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        auto &multi = keypad(p1).Actions.at({0, 0});
        multi.Plugin = ActionOrigin{"com.example.multi", "Multi", "1.2"};
        multi.Actions[0].Plugin = ActionOrigin{"com.example.p", "P old", "1.2"};
        multi.Actions[1].Plugin = ActionOrigin{"com.example.p", "P new", "1.10"};
        multi.Actions[1].Actions[0].Plugin = ActionOrigin{"com.orvane.tactiva.system", "System", "99"};
        keypad(p1).Actions.at({1, 0}).Plugin = ActionOrigin{"com.example.nav", "Nav", "2.0"};
        keypad(f2).Actions.at({1, 1}).Plugin = ActionOrigin{"com.example.deep", "Deep", "3.0"};
        page(p2).Controllers.at(Controller::Encoder).Actions.at({0, 0}).Plugin =
            ActionOrigin{"com.example.p", "P older", "1.9"};
        keypad(q1).Actions.at({2, 2}).Plugin = ActionOrigin{"com.example.other", "Other", "0.1"};
    }

    tcv::dom::Controller &keypad(const uuids::uuid &p) { return page(p).Controllers.at(Controller::Keypad); }

    using Plugins = std::map<std::string, std::string>; // uuid -> version

    static Plugins by_uuid(const std::vector<ActionOrigin> &origins)
    {
        Plugins result;
        for (const auto &origin : origins)
            EXPECT_TRUE(result.emplace(origin.UUID, origin.Version).second) << "twice: " << origin.UUID;
        return result;
    }

    static std::vector<std::string> visited(const tcv::profiles::utils::visit_root_t &root, bool children)
    {
        std::vector<std::string> types;
        tcv::profiles::utils::visit_actions(root, tcv::profiles::utils::visit_options_t(children ? 1 : 0),
                                            [&](const Action &action) { types.push_back(action.UUID); });
        return types;
    }

    static std::multiset<std::string> as_set(const std::vector<std::string> &types)
    {
        return {types.begin(), types.end()};
    }
};

TEST_F(ProfileStoreCollectors, VisitActionsFromEachKindOfRoot)
{
    const std::string folder = storetest::folder_type;
    using Set = std::multiset<std::string>;
    const Action &multi = keypad(p1).Actions.at({0, 0});
    struct Case {
        tcv::profiles::utils::visit_root_t root;
        bool children;
        Set expected;
    };
    const Case cases[] = {
        // A profile reaches every page, the default page and the folder pages below them.
        {&umbrella(u1), false, {"com.example.multi", folder, folder, "com.example.a2", "com.example.dial"}},
        {&umbrella(u1), true,
         {"com.example.multi", "com.example.c0", "com.example.c1", "com.example.c10", folder, folder,
          "com.example.a2", "com.example.dial"}},
        {&page(f1), false, {folder, "com.example.a2"}},
        // A controller does not enter the folder pages its folder actions open.
        {&keypad(p1), false, {"com.example.multi", folder}},
        {&multi, false, {"com.example.multi"}},
        {static_cast<const tcv::dom::Profile *>(nullptr), true, {}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(as_set(visited(cases[i].root, cases[i].children)), cases[i].expected) << "case " << i;

    // Children follow their parent in order, depth first.
    EXPECT_EQ(visited(&multi, true),
              (std::vector<std::string>{"com.example.multi", "com.example.c0", "com.example.c1", "com.example.c10"}));

    EXPECT_THROW(tcv::profiles::utils::visit_actions(&multi, {}, [](const Action &) { throw std::runtime_error("x"); }),
                 std::runtime_error);
}

TEST_F(ProfileStoreCollectors, RequiredPluginsKeepTheHighestVersionAndSkipBuiltIns)
{
    // 1.10 is greater than 1.2 and 1.9 as version numbers, though not as text.
    EXPECT_EQ(by_uuid(tcv::profiles::collect_required_plugins_for_device(store, "D1")),
              (Plugins{{"com.example.multi", "1.2"},
                       {"com.example.p", "1.10"},
                       {"com.example.nav", "2.0"},
                       {"com.example.deep", "3.0"}}));
    const auto p = tcv::profiles::collect_required_plugins_for_device(store, "D1");
    for (const auto &origin : p) {
        if (origin.UUID == "com.example.p") {
            EXPECT_EQ(origin.Name, "P new"); // the whole origin of the newest version
        }
    }

    using Query = tcv::profiles::Storage::action_query_t;
    Query top_level; // without descending: no children, no folder pages
    top_level.device_id = "D1";
    Query one_page;
    one_page.page = p2;
    Query other_profile;
    other_profile.umbrella = u2;
    EXPECT_EQ(by_uuid(tcv::profiles::collect_required_plugins(store, top_level)),
              (Plugins{{"com.example.multi", "1.2"}, {"com.example.nav", "2.0"}, {"com.example.p", "1.9"}}));
    EXPECT_EQ(by_uuid(tcv::profiles::collect_required_plugins(store, one_page)), (Plugins{{"com.example.p", "1.9"}}));
    EXPECT_EQ(by_uuid(tcv::profiles::collect_required_plugins(store, other_profile)),
              (Plugins{{"com.example.other", "0.1"}}));

    EXPECT_TRUE(tcv::profiles::collect_required_plugins_for_device(store, "D9").empty());
    EXPECT_TRUE(tcv::profiles::collect_required_plugins_for_device(store, "").empty());
}

TEST_F(ProfileStoreCollectors, RequiredPluginsOfAStash)
{
    const auto folder = tcv::profiles::steps::store_action(store, address("D1", p1, Controller::Keypad, 1, 0), false);
    ASSERT_TRUE(folder && folder->profile);
    // The folder action itself and the action two folder levels down.
    EXPECT_EQ(by_uuid(tcv::profiles::collect_required_plugins_for_stash(*folder)),
              (Plugins{{"com.example.nav", "2.0"}, {"com.example.deep", "3.0"}}));

    const auto multi = tcv::profiles::steps::store_action(store, address("D1", p1, Controller::Keypad, 0, 0), false);
    ASSERT_TRUE(multi);
    EXPECT_EQ(by_uuid(tcv::profiles::collect_required_plugins_for_stash(*multi)),
              (Plugins{{"com.example.multi", "1.2"}, {"com.example.p", "1.10"}}));

    // A page stash: no plug-in record on the folder action, the page's actions count.
    tcv::profiles::Stash page_stash;
    page_stash.profile = page(f1);
    EXPECT_EQ(by_uuid(tcv::profiles::collect_required_plugins_for_stash(page_stash)),
              (Plugins{{"com.example.deep", "3.0"}}));
    EXPECT_TRUE(tcv::profiles::collect_required_plugins_for_stash(tcv::profiles::Stash()).empty());
}

TEST_F(ProfileStoreCollectors, RootActionsOfADeviceAreStashedWithTheirImages)
{
    const fs::path c1_image = keypad(p1).Actions.at({0, 0}).Actions[1].States[0].Image;
    fs::path images_folder;
    {
        const auto stashes = tcv::profiles::collect_root_actions_for_device(store, "D1", true);
        // Only actions placed on the pages themselves; the folder's content rides in its stash.
        std::multiset<std::string> sources;
        for (const auto &stash : stashes)
            sources.insert(tcv::to_string(stash->source_address));
        EXPECT_EQ(sources, (std::multiset<std::string>{
                               tcv::to_string(address("D1", p1, Controller::Keypad, 0, 0)),
                               tcv::to_string(address("D1", p1, Controller::Keypad, 1, 0)),
                               tcv::to_string(address("D1", p2, Controller::Encoder, 0, 0)),
                           }));
        for (const auto &stash : stashes) {
            ASSERT_TRUE(stash->action);
            EXPECT_EQ(stash->action->ActionID, store.get_action(stash->source_address)->ActionID);
            ASSERT_FALSE(stash->images_folder.empty());
            EXPECT_TRUE(fs::is_directory(stash->images_folder));
            if (tcv::is_folder_action_id(stash->action->UUID)) {
                ASSERT_TRUE(stash->profile);
                EXPECT_EQ(stash->profile->UUID, f1);
                EXPECT_TRUE(stash->profile->children.contains(f2));
            }
            if (stash->action->UUID == "com.example.multi") {
                images_folder = stash->images_folder;
                const fs::path copy = stash->action->Actions[1].States[0].Image;
                EXPECT_EQ(copy.parent_path(), stash->images_folder);
                EXPECT_EQ(testsupport::read_file(copy), "PNG c1.png");
            }
        }
    }
    // Releasing the stashes removes their folders, never the store's files.
    EXPECT_FALSE(images_folder.empty());
    EXPECT_FALSE(fs::exists(images_folder));
    EXPECT_TRUE(fs::exists(c1_image));

    const auto plain = tcv::profiles::collect_root_actions_for_device(store, "D2", false);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_TRUE(plain[0]->images_folder.empty());
    EXPECT_TRUE(tcv::profiles::collect_root_actions_for_device(store, "D9", true).empty());
}

TEST_F(ProfileStoreCollectors, StoreActionsSkipsAddressesWithoutAnAction)
{
    const auto child = address("D1", p1, Controller::Keypad, 0, 0, {1});
    const auto stashes = tcv::profiles::store_actions(
        store, {child, address("D1", p1, Controller::Keypad, 3, 3), address("D2", q1, Controller::Keypad, 2, 2)},
        false);
    ASSERT_EQ(stashes.size(), 2u);
    EXPECT_EQ(stashes[0]->source_address, child); // the path into the container is kept
    EXPECT_EQ(stashes[0]->action->UUID, "com.example.c1");
    EXPECT_EQ(stashes[1]->action->UUID, "com.example.q");
    // Without images the stash names the store's own files.
    EXPECT_EQ(stashes[0]->action->States[0].Image, keypad(p1).Actions.at({0, 0}).Actions[1].States[0].Image);
}

TEST_F(ProfileStoreCollectors, ProfileNamesOfADevice)
{
    tcv::dom::Umbrella second;
    second.UUID = uuids::random_uuid();
    second.Name = "Second";
    second.Device = {"31VLS4401", "D1"};
    store.device_map.at("D1").umbrellas.emplace(second.UUID, second);

    std::vector<std::string> in_map_order;
    for (const auto &[uuid, u] : store.device_map.at("D1").umbrellas)
        in_map_order.push_back(u.Name);
    EXPECT_EQ(tcv::profiles::profile_names_for_device(store, "D1"), in_map_order);
    EXPECT_EQ(in_map_order.size(), 2u);
    EXPECT_TRUE(tcv::profiles::profile_names_for_device(store, "D9").empty());
}

} // namespace
