#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "core/engine/core/address_mappings.h"
#include "model_core_support.h"

namespace {

using coretest::address;
using coretest::make_action;
using coretest::ProfileBuilder;
using tcv::Controller;
using namespace tcv::viewmodels;

// Device D1 (key grid and dials), one profile with pages P1 and P2 and the default page PD;
// folder F1 below P1 and folder F2 below F1.
class AddressMappings : public testing::Test {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<tcv::profiles::Storage> store = std::make_shared<tcv::profiles::Storage>(
        [](const std::string &) { return std::optional<tcv::dom::Action>(); }, nullptr);
    ProfileBuilder builder{*store, dir / "root"};
    tcv::dom::Umbrella &profile = builder.add_umbrella("D1", "31VLS4401", 2, true);
    tcv::dom::Profile &p1 = ProfileBuilder::page(profile, 0);
    tcv::dom::Profile &pd = ProfileBuilder::default_page(profile);
    tcv::dom::Profile &f1 = builder.add_folder(profile, p1);
    tcv::dom::Profile &f2 = builder.add_folder(profile, f1);

    address_mapping_t keypad = make_sequence(make_identity_mapping(store), make_default_action_mapping(store));
    address_mapping_t encoder = make_sequence(make_identity_mapping(store), make_folder_stack_mapping(store),
                                              make_default_action_mapping(store));

    void SetUp() override
    {
        place(p1, Controller::Keypad, 0, 0).Actions = {make_action("com.example.child")};
        place(pd, Controller::Keypad, 0, 0);
        place(pd, Controller::Keypad, 1, 0).Actions = {make_action("com.example.child")};
        place(p1, Controller::Encoder, 1, 0).Actions = {make_action("com.example.child")};
        place(pd, Controller::Encoder, 2, 0);
    }

    static tcv::dom::Action &place(tcv::dom::Profile &page, Controller kind, int column, int row)
    {
        return page.Controllers.at(kind).Actions[{column, row}] = make_action("com.example.action");
    }

    static tcv::Address at(const tcv::dom::Profile &page, Controller kind, int column, int row,
                           std::vector<std::size_t> path = {})
    {
        return address("D1", page.UUID, kind, column, row, std::move(path));
    }
};

TEST_F(AddressMappings, KeypadChainKeepsFilledPositionsAndFallsBackToTheDefaultPage)
{
    struct Case {
        const char *what;
        tcv::Address from;
        tcv::Address to;
    };
    const Case cases[] = {
        {"filled on the page", at(p1, Controller::Keypad, 0, 0), at(p1, Controller::Keypad, 0, 0)},
        {"empty on the page, filled on the default page", at(p1, Controller::Keypad, 1, 0),
         at(pd, Controller::Keypad, 1, 0)},
        {"empty on both", at(p1, Controller::Keypad, 2, 0), invalid_address()},
        {"empty on the default page itself", at(pd, Controller::Keypad, 2, 0), invalid_address()},
        // Only the dials look at the folder's parents first.
        {"in a folder whose parent holds an action", at(f1, Controller::Keypad, 0, 0),
         at(pd, Controller::Keypad, 0, 0)},
        {"path carried to the default page", at(p1, Controller::Keypad, 1, 0, {0}),
         at(pd, Controller::Keypad, 1, 0, {0})},
        {"path carried by the identity", at(p1, Controller::Keypad, 0, 0, {0}),
         at(p1, Controller::Keypad, 0, 0, {0})},
        {"unknown page", address("D1", uuids::random_uuid(), Controller::Keypad, 0, 0), invalid_address()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(keypad(c.from), c.to) << c.what;
}

TEST_F(AddressMappings, EncoderChainClimbsFoldersBeforeTheDefaultPage)
{
    struct Case {
        const char *what;
        tcv::Address from;
        tcv::Address to;
    };
    const Case cases[] = {
        {"two folders up to the page", at(f2, Controller::Encoder, 1, 0), at(p1, Controller::Encoder, 1, 0)},
        {"path carried up", at(f2, Controller::Encoder, 1, 0, {0}), at(p1, Controller::Encoder, 1, 0, {0})},
        {"page empty too: default page", at(f2, Controller::Encoder, 2, 0), at(pd, Controller::Encoder, 2, 0)},
        {"default page empty too", at(f2, Controller::Encoder, 3, 0), invalid_address()},
        {"filled in the folder itself", at(f1, Controller::Keypad, 4, 2), at(f1, Controller::Keypad, 4, 2)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(encoder(c.from), c.to) << c.what;
}

TEST_F(AddressMappings, IncompleteAddressesMapToTheInvalidAddress)
{
    const auto folder_stack = make_folder_stack_mapping(store);
    const auto identity = make_identity_mapping(store);
    const auto default_action = make_default_action_mapping(store);
    const tcv::Address incomplete[] = {
        at(p1, Controller::Keypad, -1, 0),
        at(p1, Controller::Keypad, 0, -1),
        address("D1", p1.UUID, Controller::none, 0, 0),
        address("D1", {}, Controller::Keypad, 0, 0),
        address("", p1.UUID, Controller::Keypad, 0, 0),
    };
    for (const auto &a : incomplete) {
        EXPECT_EQ(folder_stack(a), invalid_address()) << tcv::to_string(a);
        EXPECT_EQ(identity(a), invalid_address()) << tcv::to_string(a);
    }
    const auto unknown = address("D1", uuids::random_uuid(), Controller::Encoder, 1, 0);
    EXPECT_EQ(folder_stack(unknown), invalid_address());
    EXPECT_EQ(default_action(unknown), invalid_address());

    const auto invalid = invalid_address();
    EXPECT_TRUE(invalid.device_id.empty());
    EXPECT_TRUE(invalid.page.is_nil());
    EXPECT_EQ(invalid.controller, Controller::none);
    EXPECT_EQ(invalid.coordinates, (tcv::Coordinates{-1, -1}));
    EXPECT_TRUE(invalid.path.empty());
}

TEST_F(AddressMappings, SequenceTriesEachMappingOnTheSameInputAndKeepsOnlyValidResults)
{
    const auto input = at(p1, Controller::Keypad, 7, 7);
    const auto target = at(pd, Controller::Keypad, 1, 0);
    std::vector<tcv::Address> seen;
    const auto half_filled = [&](const tcv::Address &a) {
        seen.push_back(a);
        return address("D9", {}, Controller::Keypad, 1, 1); // not valid: no page
    };
    const auto hit = [&](const tcv::Address &a) {
        seen.push_back(a);
        return target;
    };
    const auto never = [&](const tcv::Address &a) {
        seen.push_back(a);
        ADD_FAILURE() << "called after a valid result";
        return a;
    };

    EXPECT_EQ(make_sequence(half_filled, hit, never)(input), target);
    EXPECT_EQ(seen, (std::vector<tcv::Address>{input, input}));

    seen.clear();
    EXPECT_EQ(make_sequence(half_filled, half_filled)(input), invalid_address());
    EXPECT_EQ(seen.size(), 2u);

    // Copies of a mapping are independent and share the store.
    const auto copy = keypad;
    EXPECT_EQ(copy(at(p1, Controller::Keypad, 1, 0)), at(pd, Controller::Keypad, 1, 0));
}

} // namespace
