#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "profile_store_support.h"

namespace {

using storetest::address;
using tcv::Controller;
using Query = tcv::profiles::Storage::action_query_t;

class ProfileStoreLookups : public storetest::StoreFixture {
protected:
    // Visited actions by address text -> type id.
    std::map<std::string, std::string> visit(const Query &query)
    {
        std::map<std::string, std::string> seen;
        store.visit_actions(query, [&](const tcv::Address &a, const tcv::dom::Action &action) {
            EXPECT_TRUE(seen.emplace(tcv::to_string(a), action.UUID).second) << tcv::to_string(a);
        });
        return seen;
    }

    std::string text(const uuids::uuid &page, Controller kind, int c, int r, std::vector<std::size_t> path = {},
                     const std::string &device = "D1")
    {
        return tcv::to_string(address(device, page, kind, c, r, std::move(path)));
    }
};

TEST_F(ProfileStoreLookups, DevicesByIdOrAll)
{
    EXPECT_EQ(store.devices("D1").size(), 1u);
    EXPECT_EQ(store.devices("D1").front()->id, "D1");
    EXPECT_TRUE(store.devices("nope").empty());
    EXPECT_TRUE(store.mutable_devices("nope").empty());
    EXPECT_EQ(store.devices("").size(), 2u);
    EXPECT_EQ(store.mutable_devices("").size(), 2u);
}

TEST_F(ProfileStoreLookups, FindUmbrellasByPredicate)
{
    auto any = [](const tcv::dom::Umbrella &) { return true; };
    auto of_d2 = [](const tcv::dom::Umbrella &u) { return u.Device.UUID == "D2"; };
    EXPECT_EQ(tcv::profiles::find_umbrella(store, of_d2, ""), u2);
    EXPECT_TRUE(tcv::profiles::find_umbrella(store, of_d2, "D1").is_nil());
    EXPECT_TRUE(tcv::profiles::find_umbrella(store, any, "missing").is_nil());

    auto all = store.find_umbrellas(any, "");
    std::sort(all.begin(), all.end());
    auto expected = std::vector{u1, u2};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
    EXPECT_EQ(store.find_umbrellas(any, "D1"), std::vector{u1});
}

TEST_F(ProfileStoreLookups, FindProfileSearchesFolderPagesOnly)
{
    auto &page1 = page(p1);
    ASSERT_NE(tcv::profiles::Storage::find_profile(page1, f2), nullptr);
    EXPECT_EQ(tcv::profiles::Storage::find_profile(page1, f2)->UUID, f2);
    EXPECT_EQ(tcv::profiles::Storage::find_profile(page1, p1), nullptr);
    EXPECT_EQ(tcv::profiles::Storage::find_profile(page1, q1), nullptr);

    const auto location = store.locate_page(f2);
    ASSERT_TRUE(location);
    EXPECT_EQ(location.device->id, "D1");
    EXPECT_EQ(location.umbrella->UUID, u1);
    EXPECT_TRUE(store.locate_page(pd));
    EXPECT_FALSE(store.locate_page(f2, "D2"));
    EXPECT_FALSE(store.locate_page(uuids::random_uuid()));
}

TEST_F(ProfileStoreLookups, GetActionFollowsPagesAndPaths)
{
    struct Case {
        tcv::Address where;
        const char *type; // nullptr: no action
    };
    const Case cases[] = {
        {address("D1", p1, Controller::Keypad, 0, 0), "com.example.multi"},
        {address("D1", p1, Controller::Keypad, 0, 0, {1}), "com.example.c1"},
        {address("D1", p1, Controller::Keypad, 0, 0, {1, 0}), "com.example.c10"},
        {address("D1", f2, Controller::Keypad, 1, 1), "com.example.a2"}, // two levels deep
        {address("D1", p2, Controller::Encoder, 0, 0), "com.example.dial"},
        {address("D1", p1, Controller::Keypad, 0, 0, {2}), nullptr},    // index == child count
        {address("D1", p1, Controller::Keypad, 0, 0, {0, 0}), nullptr}, // into an action without children
        {address("D2", f2, Controller::Keypad, 1, 1), nullptr},         // other device
        {address("D1", p1, Controller::Quil, 0, 0), nullptr},           // no such controller
        {address("D1", p1, Controller::Keypad, 3, 3), nullptr},         // empty position
        {address("D1", p1, Controller::Keypad, -1, 0), nullptr},        // invalid
        {address("D9", p1, Controller::Keypad, 0, 0), nullptr},
    };
    for (const auto &c : cases) {
        const auto *found = store.get_action(c.where);
        if (c.type) {
            ASSERT_NE(found, nullptr) << tcv::to_string(c.where);
            EXPECT_EQ(found->UUID, c.type);
        } else {
            EXPECT_EQ(found, nullptr) << tcv::to_string(c.where);
        }
    }
    // The mutable lookup reaches the stored record itself.
    store.get_action(address("D1", p1, Controller::Keypad, 0, 0, {1}))->Name = "changed";
    EXPECT_EQ(page(p1).Controllers.at(Controller::Keypad).Actions.at({0, 0}).Actions[1].Name, "changed");
}

TEST_F(ProfileStoreLookups, VisitActionsBySelection)
{
    const auto multi = text(p1, Controller::Keypad, 0, 0);
    const auto folder = text(p1, Controller::Keypad, 1, 0);
    const auto c0 = text(p1, Controller::Keypad, 0, 0, {0});
    const auto c1 = text(p1, Controller::Keypad, 0, 0, {1});
    const auto c10 = text(p1, Controller::Keypad, 0, 0, {1, 0});
    const auto to_f2 = text(f1, Controller::Keypad, 0, 1);
    const auto a2 = text(f2, Controller::Keypad, 1, 1);
    const auto dial = text(p2, Controller::Encoder, 0, 0);
    const auto q = text(q1, Controller::Keypad, 2, 2, {}, "D2");

    using Seen = std::map<std::string, std::string>;
    auto keys = [](const Seen &seen) {
        std::set<std::string> out;
        for (const auto &[k, v] : seen)
            out.insert(k);
        return out;
    };
    using Set = std::set<std::string>;

    Query page_only;
    page_only.page = p1;
    page_only.umbrella = u2; // not consulted when a page is set
    EXPECT_EQ(keys(visit(page_only)), (Set{multi, folder}));

    Query deep = page_only;
    deep.into_folders = deep.into_containers = true;
    const auto seen = visit(deep);
    EXPECT_EQ(keys(seen), (Set{multi, folder, c0, c1, c10, to_f2, a2}));
    EXPECT_EQ(seen.at(c10), "com.example.c10");

    Query folder_page;
    folder_page.page = f1;
    EXPECT_EQ(keys(visit(folder_page)), (Set{to_f2}));

    Query umbrella;
    umbrella.umbrella = u1;
    umbrella.into_containers = true;
    EXPECT_EQ(keys(visit(umbrella)), (Set{multi, folder, c0, c1, c10, dial}));

    Query device;
    device.device_id = "D2";
    EXPECT_EQ(keys(visit(device)), (Set{q}));
    device.device_id = "D9";
    EXPECT_TRUE(visit(device).empty());

    Query everything;
    everything.into_folders = true;
    EXPECT_EQ(keys(visit(everything)), (Set{multi, folder, to_f2, a2, dial, q}));

    Query unknown;
    unknown.page = uuids::random_uuid();
    EXPECT_TRUE(visit(unknown).empty());
}

TEST_F(ProfileStoreLookups, ProfileTreeVisitsChildrenBeforeTheirPage)
{
    std::vector<uuids::uuid> order;
    tcv::profiles::visit_profile_tree(page(p1), [&](const tcv::dom::Profile &p) { order.push_back(p.UUID); });
    EXPECT_EQ(order, (std::vector{f2, f1, p1}));
}

} // namespace
