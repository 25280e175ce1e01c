// The model core end to end with a stand-in device: profiles loaded from disk, the device's view
// model built by the core, key states delivered as the device layer would deliver them.

#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "support/test_support.h"

#include "actions/core/action_host.h"
#include "core/engine/core/core.h"
#include "core/model/profiles/device.h"
#include "core/model/profiles/storage.h"
#include "core/engine/viewmodels/keypad.h"
#include "model_core_support.h"
#include "viewmodel_support.h"

namespace {

namespace fs = std::filesystem;
using coretest::ProfileBuilder;
using tcv::Controller;

constexpr const char model_key[] = "31VKM4401"; // 5 × 3 keys
constexpr const char next_type[] = "com.orvane.tactiva.page.next";
constexpr const char previous_type[] = "com.orvane.tactiva.page.previous";

// The unit behind a device id: its adapter, and the key states it reports.
class FakeUnit : public vmtest::RecordingAdapter {
public:
    using RecordingAdapter::RecordingAdapter;

    static tcv::hw::ctrlState_t key(int index, bool pressed) { return vmtest::key_event(index, pressed); }
};

class CoreDevice : public testing::Test {
protected:
    testsupport::TempDir dir;
    uuids::uuid profile, page0, page1, other_profile;
    std::unique_ptr<tcv::Core> core;
    std::vector<std::shared_ptr<FakeUnit>> units;
    int devices_changed = 0;
    std::vector<std::pair<std::string, bool>> visibility;
    std::vector<std::string> displayed_changes;

    void SetUp() override
    {
        coretest::write_plugin(dir / "Shipped",
                               coretest::plugin_manifest("com.orvane.tactiva.page", {next_type, previous_type}));
        write_profiles();

        core = std::make_unique<tcv::Core>();
        core->mDeviceAdapterFactory = [this](const std::string &id, const std::string &model) {
            units.push_back(std::make_shared<FakeUnit>(id, model));
            return units.back();
        };
        core->load_plugins(dir / "Shipped", false);
        core->load_profiles(dir / "Profiles");
        tcv::Core::set_instance(core.get());
        QObject::connect(core.get(), &tcv::Core::devices_changed, [this] { ++devices_changed; });
        QObject::connect(core.get(), &tcv::Core::device_visibility_changed,
                         [this](std::string id, bool visible) { visibility.emplace_back(id, visible); });
        QObject::connect(core.get(), &tcv::Core::displayed_profile_changed,
                         [this](std::string id) { displayed_changes.push_back(id); });
        core->init();
        devices_changed = 0;
    }

    void TearDown() override { tcv::Core::set_instance(nullptr); }

    tcv::viewmodels::Keypad *keypad(const std::string &id = "D1")
    {
        const auto device = core->device_viewmodel(id);
        if (!device || !device->controllers.contains(Controller::Keypad))
            return nullptr;
        return dynamic_cast<tcv::viewmodels::Keypad *>(device->controllers.at(Controller::Keypad).get());
    }

    // A counting action in place of the stored one; it binds when its page is next shown.
    std::shared_ptr<vmtest::SpyAction> spy_at(const uuids::uuid &page, int column, int row)
    {
        const auto at = coretest::address("D1", page, Controller::Keypad, column, row);
        auto spy = std::make_shared<vmtest::SpyAction>(*core->mProfiles->get_action(at));
        spy->setAddress(at);
        keypad()->live_actions.insert(spy, at);
        return spy;
    }

    // What the application controller does with a state the device layer reported.
    bool deliver(const std::string &id, const tcv::hw::ctrlState_t &state, int session = 1)
    {
        const auto device = core->device_viewmodel(id);
        return device && device->dispatch_state(state, session);
    }

private:
    void write_profiles()
    {
        tcv::profiles::Storage scratch([](const std::string &) { return std::optional<tcv::dom::Action>(); },
                                       nullptr);
        ProfileBuilder builder(scratch, dir / "Profiles");
        auto &main = builder.add_umbrella("D1", model_key, 2, false);
        auto &p0 = ProfileBuilder::page(main, 0);
        p0.Controllers.at(Controller::Keypad).Actions[{0, 0}] = coretest::make_action("com.example.a");
        p0.Controllers.at(Controller::Keypad).Actions[{1, 0}] = coretest::make_action(next_type);
        ProfileBuilder::page(main, 1).Controllers.at(Controller::Keypad).Actions[{0, 0}] =
            coretest::make_action("com.example.b");
        profile = main.UUID;
        page0 = p0.UUID;
        page1 = main.Pages.Pages[1];
        ProfileBuilder::write(main);
        auto &other = builder.add_umbrella("D1", model_key, 1, false);
        other_profile = other.UUID;
        ProfileBuilder::write(other);
        ProfileBuilder::write(builder.add_umbrella("AI", "AI Tactiva", 1, false));
    }
};

TEST_F(CoreDevice, InitBuildsAKeyGridViewModelForEachStoredDeviceButTheAiDevice)
{
    EXPECT_EQ(core->device_ids(), std::vector<std::string>{"D1"});
    EXPECT_EQ(core->device_ids_of_model("AI Tactiva"), std::vector<std::string>{"AI"});
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0]->deviceId(), "D1");
    ASSERT_NE(keypad(), nullptr);
    EXPECT_EQ(core->device_viewmodel("D1")->controllers.size(), 1u);
    EXPECT_EQ(core->controller_dimensions("D1", Controller::Keypad), (std::pair{5, 3}));
    EXPECT_EQ(core->device_viewmodel("AI"), nullptr);
    EXPECT_TRUE(core->reload_key_images("D1"));
    EXPECT_FALSE(core->reload_key_images("AI"));
}

TEST_F(CoreDevice, KeyPressAndReleaseReachTheActionAtTheKeyThroughTheCore)
{
    auto spy = spy_at(page0, 0, 0);
    std::vector<std::shared_ptr<TCVAction0>> triggered;
    QObject::connect(core.get(), &tcv::Core::action_triggered,
                     [&](std::shared_ptr<TCVAction0> action, tcv::Controller, tcv::TriggerInput) {
                         triggered.push_back(action);
                     });
    ASSERT_TRUE(core->switch_device_profile("D1", profile, 0));
    EXPECT_EQ(core->displayed_location("D1").page, page0);
    EXPECT_EQ(core->displayed_location("D1").umbrella, profile);

    EXPECT_TRUE(deliver("D1", FakeUnit::key(0, true)));
    EXPECT_EQ(spy->downs, 1);
    EXPECT_EQ(spy->ups, 0);
    EXPECT_TRUE(deliver("D1", FakeUnit::key(0, false)));
    EXPECT_EQ(spy->ups, 1);
    ASSERT_EQ(triggered.size(), 1u);
    EXPECT_EQ(triggered[0], spy);
}

TEST_F(CoreDevice, InactiveSessionBlocksPresses)
{
    auto spy = spy_at(page0, 0, 0);
    ASSERT_TRUE(core->switch_device_profile("D1", profile, 0));
    deliver("D1", FakeUnit::key(0, true), 0);
    deliver("D1", FakeUnit::key(0, false), 0);
    EXPECT_EQ(spy->downs, 0);
    EXPECT_EQ(spy->ups, 0);
}

TEST_F(CoreDevice, PageNavigationKeySwitchesThePageThroughTheCore)
{
    auto on_page0 = spy_at(page0, 0, 0);
    auto on_page1 = spy_at(page1, 0, 0);
    ASSERT_TRUE(core->switch_device_profile("D1", profile, 0));
    displayed_changes.clear();
    deliver("D1", FakeUnit::key(1, true));
    deliver("D1", FakeUnit::key(1, false));
    testsupport::drain_events(); // the action's switch is queued on the core's loop
    EXPECT_EQ(core->displayed_location("D1").page, page1);
    EXPECT_EQ(displayed_changes, std::vector<std::string>{"D1"});

    // The key now shows page 1's action, and a press there reaches it, not page 0's.
    deliver("D1", FakeUnit::key(0, true));
    deliver("D1", FakeUnit::key(0, false));
    EXPECT_EQ(on_page1->downs, 1);
    EXPECT_EQ(on_page1->ups, 1);
    EXPECT_EQ(on_page0->downs, 0);
}

TEST_F(CoreDevice, RemovingTheDeviceReleasesItsViewModelAndProfiles)
{
    std::weak_ptr<tcv::viewmodels::Device> held = core->device_viewmodel("D1");
    ASSERT_FALSE(held.expired());
    EXPECT_TRUE(core->remove_device("D1"));
    EXPECT_TRUE(held.expired());
    EXPECT_TRUE(core->device_ids().empty());
    EXPECT_FALSE(core->mProfiles->device_map.contains("D1"));
    EXPECT_EQ(devices_changed, 1);
    EXPECT_FALSE(deliver("D1", FakeUnit::key(0, true)));

    EXPECT_FALSE(core->remove_device("D1"));
    EXPECT_EQ(devices_changed, 1);
}

TEST_F(CoreDevice, CreateDeviceShowsItsFirstProfileAndRefusesADuplicate)
{
    std::vector<std::string> umbrellas;
    QObject::connect(core.get(), &tcv::Core::umbrella_changed, [&](std::string id) { umbrellas.push_back(id); });
    EXPECT_TRUE(core->create_device("D2", model_key));
    const auto shown = core->displayed_location("D2");
    EXPECT_EQ(shown.model, model_key);
    EXPECT_EQ(shown.device_id, "D2");
    EXPECT_FALSE(shown.umbrella.is_nil());
    EXPECT_EQ(core->device_for_profile(shown.umbrella).device_id, "D2");
    EXPECT_EQ(devices_changed, 1);
    EXPECT_EQ(umbrellas, std::vector<std::string>{"D2"});

    const auto stored = core->mProfiles->device_map.at("D2").umbrellas.size();
    EXPECT_FALSE(core->create_device("D2", model_key));
    EXPECT_EQ(core->mProfiles->device_map.at("D2").umbrellas.size(), stored);
    EXPECT_EQ(devices_changed, 1);
}

TEST_F(CoreDevice, DestroyKeepsProfilesAndActivationRebuildsWithAnnouncementAfterReturn)
{
    auto spy = spy_at(page0, 0, 0);
    ASSERT_TRUE(core->switch_device_profile("D1", profile, 0));
    std::weak_ptr<tcv::viewmodels::Device> old = core->device_viewmodel("D1");

    core->destroy_device_viewmodel("D1");
    EXPECT_GE(spy->stops, 1);
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(core->displayed_location("D1").device_id, "");
    EXPECT_EQ(core->device_for_profile(profile).device_id, ""); // no entry: the empty record
    EXPECT_EQ(visibility, (std::vector<std::pair<std::string, bool>>{{"D1", false}}));
    EXPECT_EQ(devices_changed, 1);
    EXPECT_EQ(core->mProfiles->device_map.at("D1").umbrellas.size(), 2u);

    visibility.clear();
    devices_changed = 0;
    EXPECT_TRUE(core->activate_device_viewmodel("D1"));
    EXPECT_TRUE(visibility.empty());
    EXPECT_EQ(devices_changed, 0);
    const auto shown = core->displayed_location("D1");
    EXPECT_TRUE(shown.umbrella == profile || shown.umbrella == other_profile);
    testsupport::drain_events();
    EXPECT_EQ(visibility, (std::vector<std::pair<std::string, bool>>{{"D1", true}}));
    EXPECT_EQ(devices_changed, 1);

    // A second activation changes nothing and announces nothing.
    const auto current = core->device_viewmodel("D1");
    EXPECT_TRUE(core->activate_device_viewmodel("D1"));
    testsupport::drain_events();
    EXPECT_EQ(core->device_viewmodel("D1"), current);
    EXPECT_EQ(devices_changed, 1);
}

TEST_F(CoreDevice, ActivationOfAnUnknownDeviceAndDestructionWithoutEntryChangeNothing)
{
    EXPECT_FALSE(core->activate_device_viewmodel("nobody"));
    core->destroy_device_viewmodel("nobody");
    testsupport::drain_events();
    EXPECT_EQ(devices_changed, 0);
    EXPECT_TRUE(visibility.empty());
    // The AI device is known to the store and gets its view model on request.
    EXPECT_TRUE(core->activate_device_viewmodel("AI"));
    EXPECT_NE(core->device_viewmodel("AI"), nullptr);
}

// The profiles of the device cannot all be deleted: one profile's folder lies outside the store.
TEST_F(CoreDevice, RemovingADeviceTheStoreCannotDeleteIsReportedAndTheDeviceStaysUsable)
{
    core->mProfiles->find_umbrella_record(other_profile)->folder = dir / "elsewhere.taProfile";
    EXPECT_FALSE(core->remove_device("D1"));
    ASSERT_TRUE(core->mProfiles->device_map.contains("D1"));
    EXPECT_NE(core->device_viewmodel("D1"), nullptr);
    EXPECT_EQ(devices_changed, 1);
}

// However a device's entry goes, the actions it ran stop and leave their keys, even while its
// view model is still held elsewhere.
enum class EntryEnd { removed, forgotten, restored, shut_down };

std::string entry_end_name(EntryEnd end)
{
    switch (end) {
    case EntryEnd::removed:
        return "Removed";
    case EntryEnd::forgotten:
        return "Forgotten";
    case EntryEnd::restored:
        return "Restored";
    case EntryEnd::shut_down:
        return "ShutDown";
    }
    return "Unknown";
}

class CoreDeviceEntryEnd : public CoreDevice, public testing::WithParamInterface<EntryEnd> {
protected:
    void end_entry()
    {
        switch (GetParam()) {
        case EntryEnd::removed:
            EXPECT_TRUE(core->remove_device("D1"));
            break;
        case EntryEnd::forgotten:
            core->destroy_device_viewmodel("D1");
            break;
        case EntryEnd::restored:
            core->restore_backup(dir / "missing-backup.zip");
            break;
        case EntryEnd::shut_down: {
            auto done = core->shutdown();
            ASSERT_TRUE(testsupport::wait_until([&] { return done.isFinished(); }));
            break;
        }
        }
    }
};

TEST_P(CoreDeviceEntryEnd, StopsAndUnloadsTheActionsOfTheEntry)
{
    auto spy = spy_at(page0, 0, 0);
    ASSERT_TRUE(core->switch_device_profile("D1", profile, 0));
    ASSERT_EQ(spy->disappears, 0);
    const auto held = core->device_viewmodel("D1");

    end_entry();
    EXPECT_GE(spy->stops, 1);
    EXPECT_EQ(spy->disappears, 1);
    EXPECT_NE(core->device_viewmodel("D1"), held);
}

INSTANTIATE_TEST_SUITE_P(Ways, CoreDeviceEntryEnd,
                         testing::Values(EntryEnd::removed, EntryEnd::forgotten, EntryEnd::restored,
                                         EntryEnd::shut_down),
                         [](const auto &info) { return entry_end_name(info.param); });

TEST_F(CoreDevice, CloneGivesTheNewDeviceACopyAndShowsIt)
{
    EXPECT_FALSE(core->clone_device("nobody", profile, "D3", model_key));
    EXPECT_EQ(devices_changed, 0);

    EXPECT_TRUE(core->clone_device("D1", profile, "D3", model_key));
    const auto shown = core->displayed_location("D3");
    EXPECT_EQ(shown.device_id, "D3");
    EXPECT_FALSE(shown.umbrella.is_nil());
    EXPECT_NE(shown.umbrella, profile);
    EXPECT_EQ(core->mProfiles->device_map.at("D3").umbrellas.size(), 2u);
    EXPECT_EQ(devices_changed, 1);
}

} // namespace

TEST_F(CoreDevice, PageEditsThroughTheCoreReachTheDeviceViewModel)
{
    const auto pages_of = [this] { return core->mProfiles->find_umbrella_record(profile)->Pages.Pages; };
    const auto before = pages_of().size();
    ASSERT_TRUE(core->switch_device_profile("D1", profile, 0));

    const uuids::uuid added = core->add_page("D1", profile, 1);
    ASSERT_FALSE(added.is_nil());
    EXPECT_EQ(pages_of().size(), before + 1);
    EXPECT_EQ(pages_of().at(1), added);

    EXPECT_FALSE(core->clone_page("D1", 0).is_nil());
    EXPECT_EQ(pages_of().size(), before + 2);

    EXPECT_TRUE(core->delete_page("D1", 1));
    EXPECT_EQ(pages_of().size(), before + 1);
    EXPECT_FALSE(core->delete_page("D1", -1)) << "a negative index names no page";
    EXPECT_EQ(pages_of().size(), before + 1);
}
