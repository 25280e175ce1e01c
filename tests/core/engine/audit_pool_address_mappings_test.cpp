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

tcv::dom::Action &place(tcv::dom::Profile &page, Controller kind, int column, int row)
{
    return page.Controllers.at(kind).Actions[{column, row}] = make_action("com.example.action");
}

tcv::Address at(const tcv::dom::Profile &page, Controller kind, int column, int row)
{
    return address("D1", page.UUID, kind, column, row);
}

} // namespace

// The default page is skipped only for a position on the default page itself: a folder opened
// from the default page still falls back to it, and each profile falls back to its own default.
TEST(AuditPoolAddressMappings, DefaultPageFallbackIsPerProfileAndReachesFoldersOfTheDefaultPage)
{
    testsupport::TempDir dir;
    auto store = std::make_shared<tcv::profiles::Storage>(
        [](const std::string &) { return std::optional<tcv::dom::Action>(); }, nullptr);
    ProfileBuilder builder{*store, dir / "root"};
    auto &first = builder.add_umbrella("D1", "31VLS4401", 1, true);
    auto &second = builder.add_umbrella("D1", "31VLS4401", 1, true);
    auto &first_default = ProfileBuilder::default_page(first);
    auto &folder_on_default = builder.add_folder(first, first_default);
    place(first_default, Controller::Keypad, 1, 0);

    const auto default_action = make_default_action_mapping(store);
    const auto keypad = make_sequence(make_identity_mapping(store), make_default_action_mapping(store));

    EXPECT_EQ(default_action(at(folder_on_default, Controller::Keypad, 1, 0)),
              at(first_default, Controller::Keypad, 1, 0));
    EXPECT_EQ(keypad(at(ProfileBuilder::page(first, 0), Controller::Keypad, 1, 0)),
              at(first_default, Controller::Keypad, 1, 0));
    // The other profile's default page is empty there; the first profile's is not borrowed.
    EXPECT_EQ(keypad(at(ProfileBuilder::page(second, 0), Controller::Keypad, 1, 0)), invalid_address());
    EXPECT_EQ(keypad(at(ProfileBuilder::default_page(second), Controller::Keypad, 1, 0)), invalid_address());
}
