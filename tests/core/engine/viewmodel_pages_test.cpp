#include <algorithm>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "viewmodel_fixture.h"

namespace {

using namespace vmtest;
namespace fs = std::filesystem;

constexpr const char model_without_navigation[] = "CADREL"; // 2 × 3 keys, pages, no navigation keys

// One device "D1" of the model with one profile of `pages` pages (and a default page), shown by a
// device view model with a key grid. Its store knows the default record of every action type, as
// the application's store does once the built-in page actions are installed.
struct Bench {
    explicit Bench(const std::string &model_key, int pages)
    {
        store->root_folder = dir / "root";
        fs::create_directories(store->root_folder);
        tcv::dom::Umbrella &made = builder.add_umbrella("D1", model_key, pages, true);
        umbrella = made.UUID;
        ProfileBuilder::write(made);

        coretest::write_plugin(dir / "shipped",
                               coretest::plugin_manifest("com.orvane.tactiva.page", {next_type, previous_type}));
        plugins->load_all(false, dir / "shipped");

        set_profiles_info_writer([](const std::vector<std::string> &, const std::string &, const std::string &) {});
        const tcv::dom::Device &record = store->device_map.at("D1");
        adapter = std::make_shared<RecordingAdapter>("D1", model_key);
        device = std::make_unique<Device>(record, store, adapter);
        keypad = std::make_shared<Keypad>("D1", tcv::hw::model_info(model_key).group(Controller::Keypad), record);
        keypad->address_mapping = make_sequence(make_identity_mapping(store), make_default_action_mapping(store));
        keypad->setup(plugins, store, factory, adapter);
        EXPECT_TRUE(device->add_controller(keypad));
        host = std::make_unique<DeviceHost>(*device, *store);
        tcv::actions::set_action_host(host.get());
        QObject::connect(device.get(), &Device::displayed_profile_changed,
                         [this](std::string) { shown.push_back(device->displayed_page); });
    }
    ~Bench()
    {
        tcv::actions::set_action_host(nullptr);
        set_profiles_info_writer(nullptr);
    }

    std::vector<uuids::uuid> order() const
    {
        const auto *u = store->find_umbrella_record(umbrella);
        return u ? u->Pages.Pages : std::vector<uuids::uuid>{};
    }
    uuids::uuid page(std::size_t i) const { return order().at(i); }

    const tcv::dom::Controller &grid(const uuids::uuid &page) const
    {
        return store->locate_page(page).page->Controllers.at(Controller::Keypad);
    }
    // Positions of the actions of the type on the page's key grid.
    std::vector<tcv::Coordinates> positions(const uuids::uuid &page, const std::string &type) const
    {
        std::vector<tcv::Coordinates> found;
        for (const auto &[at, action] : grid(page).Actions)
            if (action.UUID == type)
                found.push_back(at);
        return found;
    }
    std::vector<tcv::Coordinates> next_keys(const uuids::uuid &page) const { return positions(page, next_type); }
    std::vector<tcv::Coordinates> previous_keys(const uuids::uuid &page) const
    {
        return positions(page, previous_type);
    }

    bool place(const uuids::uuid &page, int column, int row, const std::string &type)
    {
        return store->create_new_action(address("D1", page, Controller::Keypad, column, row), type, std::nullopt);
    }

    testsupport::TempDir dir;
    std::shared_ptr<tcv::profiles::Storage> store = std::make_shared<tcv::profiles::Storage>(
        [](const std::string &type) { return std::optional<tcv::dom::Action>(make_action(type)); }, nullptr);
    ProfileBuilder builder{*store, dir / "root"};
    uuids::uuid umbrella;
    std::shared_ptr<tcv::plugins::Storage> plugins = std::make_shared<tcv::plugins::Storage>();
    std::shared_ptr<tcv::actions::Factory> factory = std::make_shared<tcv::actions::Factory>(*plugins, nullptr);
    std::shared_ptr<RecordingAdapter> adapter;
    std::unique_ptr<Device> device;
    std::shared_ptr<Keypad> keypad;
    std::unique_ptr<DeviceHost> host;
    std::vector<uuids::uuid> shown; // the displayed page at each displayed_profile_changed
};

using Keys = std::vector<tcv::Coordinates>;

TEST(DevicePageEditing, AddedPageGetsNavigationKeysOnTheFirstFreeKeyFromEachCorner)
{
    Bench b(model_key, 2);
    // A key in the way on the middle page: its next-page key goes up the last column.
    ASSERT_TRUE(b.place(b.page(1), 4, 2, "com.example.busy"));
    ASSERT_TRUE(b.device->switch_to_profile(b.page(0), 0));
    b.shown.clear();

    const uuids::uuid added = b.device->add_page(b.umbrella, 99); // past the end: appended
    ASSERT_FALSE(added.is_nil());
    ASSERT_EQ(b.order().size(), 3u);
    EXPECT_EQ(b.page(2), added);

    EXPECT_EQ(b.next_keys(b.page(0)), (Keys{{4, 2}}));
    EXPECT_EQ(b.previous_keys(b.page(0)), Keys{});
    EXPECT_EQ(b.next_keys(b.page(1)), (Keys{{4, 1}}));
    EXPECT_EQ(b.previous_keys(b.page(1)), (Keys{{0, 2}}));
    EXPECT_EQ(b.next_keys(added), Keys{});
    EXPECT_EQ(b.previous_keys(added), (Keys{{0, 2}}));

    // The displayed profile got the page: the displayed page is shown again, not the new one.
    EXPECT_EQ(b.shown, std::vector<uuids::uuid>{b.page(0)});
    EXPECT_TRUE(b.device->add_page(uuids::random_uuid(), 0).is_nil());
}

TEST(DevicePageEditing, SinglePageKeepsNoNavigationKeys)
{
    Bench b(model_key, 2);
    ASSERT_TRUE(b.device->add_or_remove_page_navigation(b.umbrella));
    ASSERT_EQ(b.previous_keys(b.page(1)).size(), 1u);
    ASSERT_TRUE(b.device->switch_to_profile(b.page(0), 0));

    ASSERT_TRUE(b.device->remove_page(1));
    ASSERT_EQ(b.order().size(), 1u);
    EXPECT_TRUE(b.next_keys(b.page(0)).empty());
    EXPECT_TRUE(b.previous_keys(b.page(0)).empty());
    EXPECT_EQ(b.device->displayed_page, b.page(0));
}

TEST(DevicePageEditing, FullGridGetsItsNavigationKeyOnceAKeyIsFree)
{
    Bench b(model_key, 2);
    for (int column = 0; column < 5; ++column)
        for (int row = 0; row < 3; ++row)
            ASSERT_TRUE(b.place(b.page(1), column, row, "com.example.filler"));

    EXPECT_TRUE(b.device->add_or_remove_page_navigation(b.umbrella));
    EXPECT_EQ(b.next_keys(b.page(0)), (Keys{{4, 2}}));
    EXPECT_TRUE(b.previous_keys(b.page(1)).empty());

    ASSERT_TRUE(b.store->delete_action(address("D1", b.page(1), Controller::Keypad, 2, 1)));
    EXPECT_TRUE(b.device->add_or_remove_page_navigation(b.umbrella));
    EXPECT_EQ(b.previous_keys(b.page(1)), (Keys{{2, 1}}));
    // A second refresh adds nothing more.
    EXPECT_TRUE(b.device->add_or_remove_page_navigation(b.umbrella));
    EXPECT_EQ(b.next_keys(b.page(0)).size() + b.previous_keys(b.page(1)).size(), 2u);
}

TEST(DevicePageEditing, NavigationNeedsAKeyGridAndAProfile)
{
    Bench b(model_key, 2);
    EXPECT_FALSE(b.device->add_or_remove_page_navigation(uuids::random_uuid()));
    // Nothing displayed: no displayed profile to bring in order.
    EXPECT_FALSE(b.device->update_displayed_page_navigation());

    ASSERT_TRUE(b.device->switch_to_profile(b.page(0), 0));
    EXPECT_TRUE(b.device->update_displayed_page_navigation());
    EXPECT_EQ(b.next_keys(b.page(0)), (Keys{{4, 2}}));

    Device without_grid(b.store->device_map.at("D1"), b.store, b.adapter);
    EXPECT_FALSE(without_grid.add_or_remove_page_navigation(b.umbrella));
}

TEST(DevicePageEditing, RemovingTheDisplayedLastPageShowsItsNeighbourBeforeAndAfter)
{
    Bench b(model_key, 3);
    const uuids::uuid p1 = b.page(1), p2 = b.page(2);
    const fs::path p2_folder = b.store->locate_page(p2).page->folder;
    ASSERT_TRUE(b.device->switch_to_profile(p2, 0));
    b.shown.clear();

    ASSERT_TRUE(b.device->remove_page(2));
    EXPECT_EQ(b.shown, (std::vector<uuids::uuid>{p1, p1}));
    EXPECT_EQ(b.order().size(), 2u);
    EXPECT_EQ(b.store->locate_page(p2).page, nullptr);
    EXPECT_FALSE(fs::exists(p2_folder));
    EXPECT_EQ(b.previous_keys(p1), (Keys{{0, 2}}));
    EXPECT_TRUE(b.next_keys(p1).empty());
}

TEST(DevicePageEditing, RemovingAnotherPageKeepsTheDisplayedOneAndLeavesAnOpenFolder)
{
    Bench b(model_key, 3);
    auto &top = *b.store->locate_page(b.page(2)).page;
    const uuids::uuid p2 = top.UUID;
    const uuids::uuid folder = b.builder.add_folder(*b.store->find_umbrella_record(b.umbrella), top).UUID;
    ASSERT_TRUE(b.device->switch_to_profile(folder, 0));
    b.shown.clear();

    ASSERT_TRUE(b.device->remove_page(0));
    EXPECT_EQ(b.shown, std::vector<uuids::uuid>{p2});
    EXPECT_EQ(b.order().size(), 2u);
}

TEST(DevicePageEditing, RemovalRefusesWithoutDisplayedPageOrWithABadPosition)
{
    Bench b(model_key, 2);
    EXPECT_FALSE(b.device->remove_page(0));
    ASSERT_TRUE(b.device->switch_to_profile(b.page(0), 0));
    EXPECT_FALSE(b.device->remove_page(2));
    EXPECT_EQ(b.order().size(), 2u);
}

TEST(DevicePageEditing, RemovingTheOnlyPageOfTheOnlyProfileMovesToANewProfile)
{
    Bench b(model_key, 1);
    const uuids::uuid old = b.umbrella;
    const fs::path old_folder = b.store->find_umbrella_record(old)->folder;
    ASSERT_TRUE(b.device->switch_to_profile(b.page(0), 0));

    ASSERT_TRUE(b.device->remove_page(0));
    EXPECT_EQ(b.store->find_umbrella_record(old), nullptr);
    EXPECT_FALSE(fs::exists(old_folder));
    const auto &umbrellas = b.store->device_map.at("D1").umbrellas;
    ASSERT_EQ(umbrellas.size(), 1u);
    const tcv::dom::Umbrella &created = umbrellas.begin()->second;
    EXPECT_EQ(created.Pages.Pages.size(), 1u);
    EXPECT_EQ(b.device->displayed_umbrella(), created.UUID);
    EXPECT_EQ(b.device->displayed_page, created.Pages.Current);
}

TEST(DevicePageEditing, RemovingTheOnlyPageOfOneOfTwoProfilesMovesToTheOther)
{
    Bench b(model_key, 1);
    tcv::dom::Umbrella &other = b.builder.add_umbrella("D1", model_key, 2, false);
    ProfileBuilder::write(other);
    const uuids::uuid other_id = other.UUID, other_current = other.Pages.Current;
    ASSERT_TRUE(b.device->switch_to_profile(b.page(0), 0));

    ASSERT_TRUE(b.device->remove_page(0));
    EXPECT_EQ(b.store->find_umbrella_record(b.umbrella), nullptr);
    EXPECT_EQ(b.store->device_map.at("D1").umbrellas.size(), 1u);
    EXPECT_EQ(b.device->displayed_umbrella(), other_id);
    EXPECT_EQ(b.device->displayed_page, other_current);
}

TEST(DevicePageEditing, MovingAPageReordersTheListAndItsNavigationKeys)
{
    Bench b(model_key, 3);
    const auto before = b.order();
    ASSERT_TRUE(b.device->switch_to_profile(before[1], 0));
    b.shown.clear();

    EXPECT_FALSE(b.device->move_page(0, 3));
    EXPECT_EQ(b.order(), before);
    EXPECT_TRUE(b.shown.empty());

    ASSERT_TRUE(b.device->move_page(0, 2));
    EXPECT_EQ(b.order(), (std::vector<uuids::uuid>{before[1], before[2], before[0]}));
    EXPECT_EQ(b.shown, std::vector<uuids::uuid>{before[1]});
    // The page that went last points back only; the new first page points forward only.
    EXPECT_TRUE(b.next_keys(before[0]).empty());
    EXPECT_EQ(b.previous_keys(before[0]).size(), 1u);
    EXPECT_TRUE(b.previous_keys(before[1]).empty());
    EXPECT_EQ(b.next_keys(before[1]).size(), 1u);
}

TEST(DevicePageEditing, CopyingAPageInsertsTheCopyAfterItAndStaysOnTheShownPage)
{
    Bench b(model_key, 2);
    ASSERT_TRUE(b.place(b.page(0), 1, 1, "com.example.a"));
    ASSERT_TRUE(b.device->switch_to_profile(b.page(0), 0));
    const auto before = b.order();
    b.shown.clear();

    EXPECT_TRUE(b.device->clone_page(2).is_nil());
    EXPECT_EQ(b.order(), before);
    EXPECT_TRUE(b.shown.empty());

    const uuids::uuid copy = b.device->clone_page(0);
    ASSERT_FALSE(copy.is_nil());
    EXPECT_EQ(b.order(), (std::vector<uuids::uuid>{before[0], copy, before[1]}));
    EXPECT_EQ(b.positions(copy, "com.example.a"), (Keys{{1, 1}}));
    EXPECT_EQ(b.next_keys(copy).size(), 1u);
    EXPECT_EQ(b.previous_keys(copy).size(), 1u);
    EXPECT_EQ(b.shown, std::vector<uuids::uuid>{before[0]});
}

TEST(DevicePageEditing, RestoredPageEntersTheProfileAtThePosition)
{
    Bench b(model_key, 2);
    ASSERT_TRUE(b.place(b.page(1), 2, 0, "com.example.b"));
    const auto stash = b.store->store_profile(address("D1", b.page(1), Controller::Keypad, 0, 0), false);
    ASSERT_TRUE(stash);
    ASSERT_TRUE(b.device->switch_to_profile(b.page(1), 0));
    const auto before = b.order();
    b.shown.clear();

    const uuids::uuid restored = b.device->restore_page(stash, b.umbrella, 0);
    ASSERT_FALSE(restored.is_nil());
    EXPECT_EQ(b.order(), (std::vector<uuids::uuid>{restored, before[0], before[1]}));
    EXPECT_EQ(b.positions(restored, "com.example.b"), (Keys{{2, 0}}));
    EXPECT_TRUE(b.previous_keys(restored).empty());
    EXPECT_EQ(b.next_keys(restored).size(), 1u);
    EXPECT_EQ(b.shown, std::vector<uuids::uuid>{before[1]});

    EXPECT_TRUE(b.device->restore_page(nullptr, b.umbrella, 0).is_nil());
    EXPECT_EQ(b.order().size(), 3u);
}

TEST(DevicePageEditing, RestoredActionReloadsTheKeyOfTheDisplayedPage)
{
    Bench b(model_key, 2);
    ASSERT_TRUE(b.place(b.page(0), 1, 1, "com.example.a"));
    ASSERT_TRUE(b.place(b.page(1), 3, 0, "com.example.b"));
    const auto stash = b.store->store_action(address("D1", b.page(1), Controller::Keypad, 3, 0), false);
    ASSERT_TRUE(stash);
    const tcv::Address shown_key = address("D1", b.page(0), Controller::Keypad, 1, 1);
    auto spy = std::make_shared<SpyAction>(*b.store->get_action(shown_key));
    spy->setAddress(shown_key);
    b.keypad->live_actions.insert(spy, shown_key);
    ASSERT_TRUE(b.device->switch_to_profile(b.page(0), 0));
    ASSERT_EQ(b.keypad->action_at({1, 1}), spy);
    ASSERT_EQ(spy->appears, 1);

    // Into the other page of the displayed profile: the key at those coordinates is reloaded here.
    ASSERT_TRUE(b.device->restore_action(stash, address("D1", b.page(1), Controller::Keypad, 1, 1), false));
    EXPECT_EQ(b.positions(b.page(1), "com.example.b").size(), 2u);
    EXPECT_EQ(spy->disappears, 1);
    EXPECT_EQ(spy->appears, 2);

    // An occupied place refuses, and nothing is reloaded.
    EXPECT_FALSE(b.device->restore_action(stash, address("D1", b.page(0), Controller::Keypad, 1, 1), false));
    EXPECT_EQ(spy->disappears, 1);
}

TEST(DevicePageEditing, PagesGoingIntoAnotherProfileBringThatProfileInOrderWithoutReshowing)
{
    Bench b(model_key, 2);
    tcv::dom::Umbrella &made = b.builder.add_umbrella("D1", model_key, 1, false);
    ProfileBuilder::write(made);
    const uuids::uuid other = made.UUID, first = made.Pages.Pages.front();
    const auto stash = b.store->store_profile(address("D1", b.page(1), Controller::Keypad, 0, 0), false);
    ASSERT_TRUE(stash);
    ASSERT_TRUE(b.device->switch_to_profile(b.page(0), 0));
    b.shown.clear();

    const uuids::uuid added = b.device->add_page(other, 1);
    ASSERT_FALSE(added.is_nil());
    EXPECT_EQ(b.next_keys(first).size(), 1u);
    EXPECT_EQ(b.previous_keys(added).size(), 1u);

    uuids::uuid restored = b.device->restore_page(stash, other, 2);
    ASSERT_FALSE(restored.is_nil());
    EXPECT_EQ(b.store->find_umbrella_record(other)->Pages.Pages,
              (std::vector<uuids::uuid>{first, added, restored}));
    EXPECT_EQ(b.next_keys(added).size(), 1u);
    EXPECT_EQ(b.previous_keys(added).size(), 1u);
    EXPECT_TRUE(b.next_keys(restored).empty());
    EXPECT_EQ(b.previous_keys(restored).size(), 1u);

    // The device still shows its page, untouched, and the displayed profile kept its keys.
    EXPECT_TRUE(b.shown.empty());
    EXPECT_EQ(b.device->displayed_page, b.page(0));
    EXPECT_TRUE(b.next_keys(b.page(0)).empty());
}

TEST(DevicePageEditing, EditsOfTheDisplayedProfileNeedADisplayedPage)
{
    Bench b(model_key, 2);
    const auto before = b.order();
    EXPECT_TRUE(b.device->clone_page(0).is_nil());
    EXPECT_FALSE(b.device->move_page(0, 1));
    EXPECT_EQ(b.order(), before);
    EXPECT_TRUE(b.shown.empty());
}

TEST(DevicePageEditing, CopiedProfileBelongsToThisDevice)
{
    Bench b(model_key, 2);
    const uuids::uuid copy = b.device->clone_umbrella(b.umbrella);
    ASSERT_FALSE(copy.is_nil());
    const auto *record = b.store->find_umbrella_record(copy);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Device.UUID, "D1");
    EXPECT_EQ(record->Pages.Pages.size(), 2u);
    EXPECT_TRUE(b.shown.empty());
}

TEST(DevicePageEditing, ModelWithoutNavigationFlagKeepsItsKeysAsTheyAre)
{
    Bench b(model_without_navigation, 2);
    ASSERT_TRUE(b.place(b.page(1), 1, 2, next_type)); // a key the user placed by hand
    ASSERT_TRUE(b.device->switch_to_profile(b.page(0), 0));

    ASSERT_FALSE(b.device->add_page(b.umbrella, 2).is_nil());
    ASSERT_FALSE(b.device->clone_page(0).is_nil());
    ASSERT_TRUE(b.device->move_page(0, 1));
    // Only the hand-placed key is there, on the page where it was placed.
    std::size_t next = 0;
    for (const auto &page : b.order()) {
        EXPECT_TRUE(b.previous_keys(page).empty());
        next += b.next_keys(page).size();
    }
    EXPECT_EQ(next, 1u);
}

// The store of this fixture knows no default record for the page actions.
TEST_F(DeviceViewModel, NavigationKeysAreNotPlacedWhenTheStoreCannotMakeThem)
{
    const std::size_t before = p1.Controllers.at(Controller::Keypad).Actions.size();
    EXPECT_TRUE(device->add_or_remove_page_navigation(a.UUID));
    const auto &first = store->locate_page(p0.UUID).page->Controllers.at(Controller::Keypad).Actions;
    // The stray previous-page key of the first page still goes.
    EXPECT_FALSE(std::any_of(first.begin(), first.end(),
                             [](const auto &entry) { return entry.second.UUID == previous_type; }));
    EXPECT_EQ(store->locate_page(p1.UUID).page->Controllers.at(Controller::Keypad).Actions.size(), before);
}

} // namespace
