#include <bit>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "actions/core/action0.h"
#include "core/engine/core/live_action_pool.h"
#include "model_core_support.h"

namespace {

using coretest::address;
using tcv::viewmodels::DataPool;

const uuids::uuid page_a = *uuids::uuid::from_string("00112233-4455-6677-8899-aabbccddeeff");
const uuids::uuid page_b = *uuids::uuid::from_string("ffeeddcc-bbaa-9988-7766-554433221100");

std::shared_ptr<TCVAction0> live_action()
{
    const auto record = coretest::make_action("com.example.action");
    return std::make_shared<TCVAction0>(record, record, false);
}

} // namespace

TEST(ModelCoreLiveActionPool, KeyHashFollowsItsParts)
{
    // Page: the two big-endian halves XORed; path: rotate by 4 and XOR each element.
    EXPECT_EQ(tcv::viewmodels::page_hash(page_a), 0x0011223344556677ULL ^ 0x8899aabbccddeeffULL);
    EXPECT_EQ(tcv::viewmodels::container_path_hash({}), 0x5BADFACEDEADBEEFULL);
    EXPECT_EQ(tcv::viewmodels::container_path_hash({1, 2}),
              std::rotl(std::rotl(0x5BADFACEDEADBEEFULL, 4) ^ 1ULL, 4) ^ 2ULL);

    const auto key = address("D1", page_a, tcv::Controller::Keypad, 3, -2, {7});
    const std::uint64_t expected = tcv::viewmodels::page_hash(page_a) ^ 3ULL
                                   ^ std::rotl(static_cast<std::uint64_t>(std::int64_t{-2}), 13)
                                   ^ tcv::viewmodels::container_path_hash({7});
    EXPECT_EQ(tcv::viewmodels::DataPoolKeyHash{}(key), expected);
}

TEST(ModelCoreLiveActionPool, KeysIgnoreDeviceAndKindButNotPageOrPath)
{
    DataPool pool;
    const auto action = live_action();
    pool.insert(action, address("D1", page_a, tcv::Controller::Keypad, 1, 2));

    // The device id and the controller kind take no part in the key.
    const auto same = pool.find(address("D2", page_a, tcv::Controller::Encoder, 1, 2));
    ASSERT_NE(same, pool.end());
    EXPECT_EQ(same->second, action);

    EXPECT_EQ(pool.find(address("D1", page_b, tcv::Controller::Keypad, 1, 2)), pool.end());
    EXPECT_EQ(pool.find(address("D1", page_a, tcv::Controller::Keypad, 2, 1)), pool.end());
    EXPECT_EQ(pool.find(address("D1", page_a, tcv::Controller::Keypad, 1, 2, {0})), pool.end());

    // An empty path and a path with one zero element are different keys.
    pool.insert(live_action(), address("D1", page_a, tcv::Controller::Keypad, 1, 2, {0}));
    EXPECT_EQ(pool.size(), 2u);
}

TEST(ModelCoreLiveActionPool, SecondInsertOfAnEqualKeyThrowsAndKeepsThePool)
{
    DataPool pool;
    const auto first = live_action();
    pool.insert(first, address("D1", page_a, tcv::Controller::Keypad, 0, 0));
    try {
        pool.insert(live_action(), address("D2", page_a, tcv::Controller::Quil, 0, 0));
        FAIL() << "no exception";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "DataPool: item is already in the pool");
    }
    ASSERT_EQ(pool.size(), 1u);
    EXPECT_EQ(pool.find(address("D1", page_a, tcv::Controller::Keypad, 0, 0))->second, first);
}

TEST(ModelCoreLiveActionPool, SharedObjectLivesUntilItsLastCellIsUnloaded)
{
    DataPool pool;
    const auto key = address("D1", page_a, tcv::Controller::Keypad, 1, 0, {2});
    int made = 0;
    const auto make = [&made] {
        ++made;
        return live_action();
    };

    // Two cells whose positions map to the same stored action share one object, placed at it.
    auto first_cell = pool.obtain(key, make);
    auto second_cell = pool.obtain(key, make);
    ASSERT_TRUE(first_cell);
    EXPECT_EQ(first_cell, second_cell);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(first_cell->address(), key);

    // Unloading one cell keeps the object for the other.
    std::weak_ptr<TCVAction0> watch = first_cell;
    first_cell.reset();
    pool.release(key);
    ASSERT_NE(pool.find(key), pool.end());
    EXPECT_EQ(pool.find(key)->second, second_cell);

    second_cell.reset();
    pool.release(key);
    EXPECT_EQ(pool.find(key), pool.end());
    EXPECT_TRUE(watch.expired());

    // A maker that yields nothing pools nothing.
    EXPECT_FALSE(pool.obtain(key, [] { return std::shared_ptr<TCVAction0>(); }));
    EXPECT_TRUE(pool.empty());
}

TEST(ModelCoreLiveActionPool, EraseReleasesThePoolsReferenceAndReturnsTheNextEntry)
{
    DataPool pool;
    auto action = live_action();
    std::weak_ptr<TCVAction0> watch = action;
    pool.insert(std::move(action), address("D1", page_a, tcv::Controller::Keypad, 0, 0));
    const auto next = pool.erase(pool.find(address("D1", page_a, tcv::Controller::Keypad, 0, 0)));
    EXPECT_EQ(next, pool.end());
    EXPECT_TRUE(watch.expired());
}
