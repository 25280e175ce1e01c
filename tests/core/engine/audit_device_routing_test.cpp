// The device view model's switching, input routing and visitors, watched through controller view
// models that record what the device hands them.

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/profile_store_support.h"
#include "viewmodel_fixture.h"

namespace {

using namespace vmtest;
using storetest::Logs;

constexpr const char device_module[] = "tcv_viewmodels_device";

// A controller view model of any kind that records the calls of the device view model.
class RecordingController : public tcv::viewmodels::Controller {
public:
    RecordingController(tcv::Controller::Value kind, const tcv::dom::Device &record, int columns_ = 0, int rows_ = 0)
        : tcv::viewmodels::Controller(record.id, description(), record), m_kind(kind)
    {
        columns = columns_;
        rows = rows_;
    }

    int kind() const override { return m_kind; }
    void switch_profile(const tcv::dom::Profile *page, int flags) override
    {
        switched.push_back({page ? page->UUID : uuids::uuid(), flags});
    }
    bool dispatch_state(const tcv::hw::ctrlState_t &state, tcv::SessionState session) override
    {
        dispatched.push_back({state.type, state.index, session});
        return dispatch_result;
    }
    void on_peer_action_triggered(std::shared_ptr<TCVAction0> source, const tcv::hw::ctrlState_t &,
                                  tcv::SessionState) override
    {
        peer_sources.push_back(source);
    }
    bool pin_action(const tcv::Address &at) override
    {
        pinned.push_back(at);
        return true;
    }
    bool reload_action(const tcv::Coordinates &position) override
    {
        reloaded.push_back(position);
        return true;
    }
    std::shared_ptr<TCVAction0> action_at(const tcv::Coordinates &position) override
    {
        const auto it = shown.find({position.column, position.row});
        return it == shown.end() ? nullptr : it->second;
    }

    bool load_action(const tcv::Coordinates &) override { return false; }
    bool unload_action(const tcv::Coordinates &) override { return false; }
    void unload_actions() override {}
    void trigger_action(const tcv::Coordinates &) override {}
    void for_each_action(std::function<void(std::shared_ptr<TCVAction0>)>) override {}
    void for_each_pinned_action(std::function<void(std::shared_ptr<TCVAction0>)> fn) override
    {
        for (const auto &action : pins)
            fn(action);
    }
    std::weak_ptr<TCVAction0> find_pinned_action(const uuids::uuid &) override { return {}; }
    bool unpin_action(const uuids::uuid &) override { return false; }
    bool set_permanent_uuid(const tcv::Coordinates &, const uuids::uuid &) override { return false; }
    bool clear_permanent_uuid(const uuids::uuid &) override { return false; }
    bool trigger_pinned_action(const uuids::uuid &) override { return false; }
    QPixmap pixmap(const tcv::Coordinates &, int, int) override { return {}; }
    QImage key_image(const tcv::Coordinates &, int) override { return {}; }
    bool key_image_version(const tcv::Coordinates &, std::uint64_t &, std::uint64_t &) override { return false; }
    void reload_icon(const tcv::Coordinates &, int) override {}
    void reload_icons(int) override {}
    void init() override {}
    bool set_background(int, const QImage &) override { return false; }
    using tcv::viewmodels::Controller::set_background;

    struct Switch {
        uuids::uuid page;
        int hint;
        bool operator==(const Switch &) const = default;
    };
    struct Dispatch {
        std::uint16_t type;
        std::int32_t index;
        int session;
    };
    std::vector<Switch> switched;
    std::vector<Dispatch> dispatched;
    std::vector<std::shared_ptr<TCVAction0>> peer_sources;
    std::vector<tcv::Address> pinned;
    std::vector<tcv::Coordinates> reloaded;
    std::map<std::pair<int, int>, std::shared_ptr<TCVAction0>> shown;
    std::vector<std::shared_ptr<TCVAction0>> pins;
    bool dispatch_result = true;

    // Lets a test raise the notification that the device hands to every controller view model.
    void notify_peers(std::shared_ptr<TCVAction0> source)
    {
        emit notify_peers_action_triggered(std::move(source), key_event(0, true), tcv::session_active);
    }

private:
    static const TCVDeviceModelsCapabilities::ControllerDescription &description()
    {
        static const TCVDeviceModelsCapabilities::ControllerDescription none;
        return none;
    }
    tcv::Controller::Value m_kind;
};

class DeviceRouting : public DeviceViewModel {
protected:
    void SetUp() override
    {
        DeviceViewModel::SetUp();
        encoder = std::make_shared<RecordingController>(Controller::Encoder, store->device_map.at("D1"));
        ASSERT_TRUE(device->add_controller(encoder));
    }

    tcv::hw::ctrlState_t swipe(std::uint32_t direction, std::int32_t kind = tcv::hw::touch_kind::Swipe) const
    {
        tcv::hw::ctrlState_t state;
        state.type = tcv::hw::event_type::TouchStrip;
        state.index = kind;
        state.set<std::uint32_t>(0, direction);
        return state;
    }

    std::shared_ptr<RecordingController> encoder;
};

TEST_F(DeviceRouting, EveryControllerGetsTheResolvedPageAndOnlyTheLowTwelveBitsOfTheFlags)
{
    struct Case {
        const char *what;
        std::function<bool()> act;
        uuids::uuid page;
        int hint;
    };
    const std::vector<Case> cases{
        {"a profile shows its current page", [&] { return device->switch_to_profile(a.UUID, 0); }, p0.UUID, 0},
        {"next from the last page",
         [&] {
             device->switch_to_profile(p2.UUID, 0);
             encoder->switched.clear();
             return device->dispatch_state(page_event(tcv::hw::page_command::Next), 1);
         },
         p0.UUID, tcv::viewmodels::switch_flag::next},
        {"previous from the first page", [&] { return device->dispatch_state(page_event(0), 1); }, p2.UUID,
         tcv::viewmodels::switch_flag::previous},
        {"go to a page", [&] { return device->dispatch_state(page_event(tcv::hw::page_command::GoTo, 1), 1); },
         p1.UUID, 0},
        {"the smart-profile bit and the view's hint",
         [&] { return device->switch_to_profile(p2.UUID, 0x4000 | 4); }, p2.UUID, 4},
        {"a temporary switch", [&] { return device->switch_to_profile(b.UUID, 0x8000 | 1); }, b.Pages.Current, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        encoder->switched.clear();
        ASSERT_TRUE(c.act());
        EXPECT_EQ(encoder->switched, (std::vector<RecordingController::Switch>{{c.page, c.hint}}));
        EXPECT_EQ(device->displayed_page, c.page);
    }
}

TEST_F(DeviceRouting, TouchStripGesturesTurnPagesOrReachTheEncoder)
{
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    struct Case {
        const char *what;
        tcv::hw::ctrlState_t event;
        int session;
        bool result;
        bool reaches_encoder;
        uuids::uuid shown;
    };
    const std::vector<Case> cases{
        {"swipe up is consumed without effect", swipe(3), 1, false, false, p0.UUID},
        {"swipe down is consumed without effect", swipe(4), 1, false, false, p0.UUID},
        {"a swipe turns no page while the session is inactive", swipe(1), 0, false, false, p0.UUID},
        {"swipe 1 shows the next page", swipe(1), 1, true, false, p1.UUID},
        {"swipe 2 shows the previous page", swipe(2), 1, true, false, p0.UUID},
        {"another direction goes to the encoder", swipe(5), 1, true, true, p0.UUID},
        {"a tap goes to the encoder", swipe(1, tcv::hw::touch_kind::Tap), 1, true, true, p0.UUID},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        encoder->dispatched.clear();
        EXPECT_EQ(device->dispatch_state(c.event, c.session), c.result);
        EXPECT_EQ(encoder->dispatched.size(), c.reaches_encoder ? 1u : 0u);
        EXPECT_EQ(device->displayed_page, c.shown);
    }
}

TEST_F(DeviceRouting, EventsGoToTheControllerOfTheirKindWithTheirResult)
{
    tcv::hw::ctrlState_t dial;
    dial.type = tcv::hw::event_type::Dial;
    dial.index = 2;
    encoder->dispatch_result = false;
    EXPECT_FALSE(device->dispatch_state(dial, 0));
    encoder->dispatch_result = true;
    EXPECT_TRUE(device->dispatch_state(dial, 1));
    ASSERT_EQ(encoder->dispatched.size(), 2u);
    EXPECT_EQ(encoder->dispatched[0].index, 2);
    EXPECT_EQ(encoder->dispatched[0].session, 0);
    EXPECT_EQ(encoder->dispatched[1].session, 1);

    // Kinds the device lacks, and types no controller takes.
    for (const std::uint16_t type : {tcv::hw::event_type::QuilPanel, tcv::hw::event_type::BessaPanel,
                                     std::uint16_t(257), std::uint16_t(0)}) {
        tcv::hw::ctrlState_t state;
        state.type = type;
        EXPECT_FALSE(device->dispatch_state(state, 1)) << type;
    }
    EXPECT_EQ(encoder->dispatched.size(), 2u);

    // A device without a key grid takes no key event.
    Device dials_only(store->device_map.at("D1"), store, adapter);
    auto only = std::make_shared<RecordingController>(Controller::Encoder, store->device_map.at("D1"));
    ASSERT_TRUE(dials_only.add_controller(only));
    EXPECT_FALSE(dials_only.dispatch_state(key_event(0, true), 1));
    EXPECT_TRUE(only->dispatched.empty());
}

TEST_F(DeviceRouting, PeerNotificationReachesEveryControllerTheSenderIncluded)
{
    auto quil = std::make_shared<RecordingController>(Controller::Quil, store->device_map.at("D1"));
    ASSERT_TRUE(device->add_controller(quil));
    auto key = spy_at(p0, 0, 0);
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));

    quil->notify_peers(key);
    EXPECT_EQ(key->peer_notes, 1); // the key grid's actions
    EXPECT_EQ(encoder->peer_sources, std::vector<std::shared_ptr<TCVAction0>>{key});
    EXPECT_EQ(quil->peer_sources, std::vector<std::shared_ptr<TCVAction0>>{key});
}

TEST_F(DeviceRouting, ControllerSignalsAreRelayedAndTheKindIsToldToTheAdapter)
{
    EXPECT_EQ(adapter->controllerKinds(), (std::set<int>{1, 2}));
    int icons = 0, all_icons = 0, actions = 0, removed = 0;
    QObject::connect(device.get(), &Device::icon_changed, [&](tcv::Address, int) { ++icons; });
    QObject::connect(device.get(), &Device::all_icons_changed, [&](std::string id, int) {
        EXPECT_EQ(id, "D1");
        ++all_icons;
    });
    QObject::connect(device.get(), &Device::action_triggered,
                     [&](std::shared_ptr<TCVAction0>, tcv::Controller kind, tcv::TriggerInput) {
                         EXPECT_EQ(kind, Controller::Encoder);
                         ++actions;
                     });
    QObject::connect(device.get(), &Device::nested_actions_removed,
                     [&](std::vector<tcv::actions::RemovedAction> list) { removed += int(list.size()); });

    emit encoder->icon_changed(tcv::Address(), 1);
    emit encoder->all_icons_changed("D1", 1);
    emit encoder->action_triggered(nullptr, Controller::Encoder, tcv::TriggerInput::DialRotation);
    emit encoder->nested_actions_removed({{"com.example.a", std::nullopt, 1}, {"com.example.b", std::nullopt, 1}});
    EXPECT_EQ(icons, 1);
    EXPECT_EQ(all_icons, 1);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(removed, 2);
}

TEST_F(DeviceRouting, TemporarySwitchesKeepTheFirstReturnPageUntilTheyEnd)
{
    tcv::dom::Umbrella &c = builder.add_umbrella("D1", model_key, 1, false);
    ProfileBuilder::write(c);
    ASSERT_TRUE(device->switch_to_profile(p2.UUID, 0));
    const auto writes = preferences.size();

    ASSERT_TRUE(device->switch_to_profile(b.UUID, 0x8000));
    ASSERT_TRUE(device->switch_to_profile(c.UUID, 0x8000));
    EXPECT_EQ(device->displayed_page, c.Pages.Current);
    EXPECT_EQ(device->return_page, p2.UUID);
    EXPECT_EQ(device->temporary_umbrella, b.UUID);
    EXPECT_TRUE(device->in_temporary_profile);
    EXPECT_EQ(preferences.size(), writes);

    ASSERT_TRUE(device->switch_to_profile(uuids::uuid(), 0x8000));
    EXPECT_EQ(device->displayed_page, p2.UUID);
    EXPECT_TRUE(device->return_page.is_nil());
    EXPECT_TRUE(device->temporary_umbrella.is_nil());
    EXPECT_FALSE(device->in_temporary_profile);
    ASSERT_EQ(preferences.size(), writes + 1);
    EXPECT_EQ(preferences.back().value, uuids::to_string(a.UUID));
    EXPECT_EQ(preferences.back().value.size(), 36u);
}

TEST_F(DeviceRouting, EndingATemporarySwitchWhoseReturnPageIsGoneFailsAndKeepsTheState)
{
    ASSERT_TRUE(device->switch_to_profile(p2.UUID, 0));
    ASSERT_TRUE(device->switch_to_profile(b.UUID, 0x8000));
    const uuids::uuid gone = p2.UUID; // the record behind p2 goes with the deletion
    ASSERT_TRUE(store->delete_profile(gone));
    Logs logs;

    EXPECT_FALSE(device->switch_to_profile(uuids::uuid(), 0x8000));
    EXPECT_TRUE(logs.has(0, device_module, "Profile not found"));
    EXPECT_EQ(device->displayed_page, b.Pages.Current);
    EXPECT_EQ(device->temporary_umbrella, b.UUID);
    EXPECT_TRUE(device->in_temporary_profile);
}

TEST_F(DeviceRouting, FailuresLogWhyAndChangeNothing)
{
    Logs logs;
    EXPECT_FALSE(device->switch_to_page(0, 0)); // nothing displayed yet
    EXPECT_TRUE(logs.has(0, device_module, "Page not found"));

    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    encoder->switched.clear();
    EXPECT_FALSE(device->switch_to_profile(foreign.Pages.Current, 0));
    EXPECT_TRUE(logs.has(0, device_module, "Profile from other device"));

    // A profile without a current page has nothing to show.
    store->find_umbrella_record(b.UUID)->Pages.Current = uuids::uuid();
    Logs fresh;
    EXPECT_FALSE(device->switch_to_profile(b.UUID, 0));
    EXPECT_TRUE(fresh.has(0, device_module, "Profile not found"));

    Logs quiet;
    EXPECT_FALSE(device->switch_to_page(-1, 0));
    EXPECT_FALSE(device->switch_to_page(3, 0));
    EXPECT_TRUE(quiet.take().empty());

    EXPECT_EQ(device->displayed_page, p0.UUID);
    EXPECT_TRUE(encoder->switched.empty());
}

TEST_F(DeviceRouting, QueriesFollowTheDisplayedPage)
{
    EXPECT_EQ(device->page_count(), -1);
    EXPECT_TRUE(device->displayed_umbrella().is_nil());

    ASSERT_TRUE(device->switch_to_profile(folder.UUID, 0));
    EXPECT_EQ(device->page_count(), 3);
    const auto here = device->displayedLocation();
    EXPECT_EQ(here.model, model_key);
    EXPECT_EQ(here.device_id, "D1");
    EXPECT_EQ(here.umbrella, a.UUID);
    EXPECT_EQ(here.page, folder.UUID);

    ASSERT_TRUE(device->switch_to_profile(b.UUID, 0));
    EXPECT_EQ(device->page_count(), 1);
}

TEST_F(DeviceRouting, VisitorsWalkControllersInKindOrderAndGridsRowByRow)
{
    auto first = spy_at(p0, 0, 0);
    auto next_key = spy_at(p0, 1, 0);
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    encoder->columns = 2;
    encoder->rows = 1;
    auto dial_action = std::make_shared<SpyAction>(make_action("com.example.dial"));
    encoder->shown[{1, 0}] = dial_action;

    std::vector<std::shared_ptr<TCVAction0>> seen;
    EXPECT_FALSE(device->find_action([&](std::shared_ptr<TCVAction0> action) {
        seen.push_back(action);
        return false;
    }));
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], first);
    EXPECT_EQ(seen[1], next_key);
    EXPECT_EQ(seen.back(), dial_action);
    std::vector<tcv::Coordinates> keys;
    for (std::size_t i = 0; i + 1 < seen.size(); ++i)
        keys.push_back(seen[i]->address().coordinates);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(), [](const auto &l, const auto &r) {
        return std::pair(l.row, l.column) < std::pair(r.row, r.column);
    }));
    EXPECT_EQ(device->find_action([&](auto action) { return action == next_key; }), next_key);

    // Every live action is told to stop its pending work.
    device->stop_actions();
    EXPECT_EQ(first->stops, 1);
    EXPECT_EQ(next_key->stops, 1);

    encoder->pins.push_back(dial_action);
    std::vector<std::shared_ptr<TCVAction0>> pinned;
    device->for_each_pinned_action([&](std::shared_ptr<TCVAction0> action) { pinned.push_back(action); });
    EXPECT_EQ(pinned, std::vector<std::shared_ptr<TCVAction0>>{dial_action});
}

// The key grid of this device records pins and reloads.
class DeviceRestore : public DeviceViewModel {
protected:
    void SetUp() override
    {
        DeviceViewModel::SetUp();
        store->root_folder = dir / "root";
        bare = std::make_unique<Device>(store->device_map.at("D1"), store, adapter);
        grid = std::make_shared<RecordingController>(Controller::Keypad, store->device_map.at("D1"), 5, 3);
        ASSERT_TRUE(bare->add_controller(grid));
        ASSERT_TRUE(bare->switch_to_profile(p0.UUID, 0));
        stash = store->store_action(address("D1", p0.UUID, Controller::Keypad, 0, 0), false);
        ASSERT_TRUE(stash);
    }

    std::unique_ptr<Device> bare;
    std::shared_ptr<RecordingController> grid;
    std::shared_ptr<tcv::profiles::Stash> stash;
};

TEST_F(DeviceRestore, RestoredActionIsPinnedWhenAskedAndReloadedOnlyInTheDisplayedProfile)
{
    const tcv::Address other_page = address("D1", p1.UUID, Controller::Keypad, 2, 2);
    ASSERT_TRUE(bare->restore_action(stash, other_page, true));
    EXPECT_EQ(grid->pinned, std::vector<tcv::Address>{other_page});
    EXPECT_EQ(grid->reloaded, (std::vector<tcv::Coordinates>{{2, 2}}));

    const tcv::Address in_folder = address("D1", folder.UUID, Controller::Keypad, 3, 1);
    ASSERT_TRUE(bare->restore_action(stash, in_folder, false));
    EXPECT_EQ(grid->pinned.size(), 1u);
    EXPECT_EQ(grid->reloaded, (std::vector<tcv::Coordinates>{{2, 2}, {3, 1}}));

    // Another profile of the device: stored, pinned, but nothing on the device changes.
    const tcv::Address elsewhere = address("D1", b.Pages.Current, Controller::Keypad, 1, 1);
    ASSERT_TRUE(bare->restore_action(stash, elsewhere, true));
    EXPECT_NE(store->get_action(elsewhere), nullptr);
    EXPECT_EQ(grid->pinned.size(), 2u);
    EXPECT_EQ(grid->reloaded.size(), 2u);

    // A refused restore neither pins nor reloads.
    EXPECT_FALSE(bare->restore_action(stash, elsewhere, true));
    EXPECT_EQ(grid->pinned.size(), 2u);
    EXPECT_EQ(grid->reloaded.size(), 2u);
}

} // namespace
