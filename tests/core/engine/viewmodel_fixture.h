#pragma once
// The device view model of a stored profile, shared by the view-model tests.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actions/core/factory.h"
#include "core/engine/core/address_mappings.h"
#include "core/model/plugins/storage.h"
#include "core/engine/viewmodels/device_profiles_info.h"
#include "core/engine/viewmodels/keypad.h"
#include "devices/catalogue/model_info.h"
#include "model_core_support.h"
#include "viewmodel_support.h"

namespace vmtest {

using coretest::address;
using coretest::make_action;
using coretest::ProfileBuilder;
using tcv::Controller;
using tcv::viewmodels::Device;
using tcv::viewmodels::Keypad;
using tcv::viewmodels::make_default_action_mapping;
using tcv::viewmodels::make_identity_mapping;
using tcv::viewmodels::make_sequence;
using tcv::viewmodels::set_profiles_info_writer;

constexpr const char model_key[] = "31VKM4401"; // 5 × 3 keys, pages and folders
constexpr const char next_type[] = "com.orvane.tactiva.page.next";
constexpr const char previous_type[] = "com.orvane.tactiva.page.previous";

struct PreferenceWrite {
    std::vector<std::string> group;
    std::string key;
    std::string value;
};

// Device D1 with profile A (pages P0, P1, P2 and the default page PD, folder F below P0) and
// profile B (one page); device D2 with one profile. The device view model of D1 has a key grid.
class DeviceViewModel : public testing::Test {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<tcv::profiles::Storage> store = std::make_shared<tcv::profiles::Storage>(
        [](const std::string &) { return std::optional<tcv::dom::Action>(); }, nullptr);
    ProfileBuilder builder{*store, dir / "root"};
    tcv::dom::Umbrella &a = builder.add_umbrella("D1", model_key, 3, true);
    tcv::dom::Umbrella &b = builder.add_umbrella("D1", model_key, 1, false);
    tcv::dom::Umbrella &foreign = builder.add_umbrella("D2", model_key, 1, false);
    tcv::dom::Profile &p0 = ProfileBuilder::page(a, 0);
    tcv::dom::Profile &p1 = ProfileBuilder::page(a, 1);
    tcv::dom::Profile &p2 = ProfileBuilder::page(a, 2);
    tcv::dom::Profile &pd = ProfileBuilder::default_page(a);
    tcv::dom::Profile &folder = builder.add_folder(a, p0);

    std::shared_ptr<tcv::plugins::Storage> plugins = std::make_shared<tcv::plugins::Storage>();
    std::shared_ptr<tcv::actions::Factory> factory = std::make_shared<tcv::actions::Factory>(*plugins, nullptr);
    std::shared_ptr<RecordingAdapter> adapter = std::make_shared<RecordingAdapter>("D1", model_key);
    std::unique_ptr<Device> device;
    std::shared_ptr<Keypad> keypad;
    std::unique_ptr<DeviceHost> host;
    std::vector<PreferenceWrite> preferences;
    std::vector<std::shared_ptr<TCVAction0>> triggered;

    void SetUp() override
    {
        // The page actions are defined by the application's own plug-in.
        coretest::write_plugin(dir / "shipped",
                               coretest::plugin_manifest("com.orvane.tactiva.page", {next_type, previous_type}));
        plugins->load_all(false, dir / "shipped");
        ASSERT_TRUE(plugins->find_action(next_type, true));

        place(p0, 0, 0, "com.example.a");
        place(p1, 0, 0, "com.example.b");
        place(pd, 3, 0, "com.example.default");
        place(p0, 1, 0, next_type);
        place(p0, 2, 0, previous_type);
        place(folder, 0, 0, "com.example.folder");
        ProfileBuilder::write(a);
        ProfileBuilder::write(b);

        set_profiles_info_writer([this](const std::vector<std::string> &group, const std::string &key,
                                        const std::string &value) { preferences.push_back({group, key, value}); });
        const tcv::dom::Device &record = store->device_map.at("D1");
        device = std::make_unique<Device>(record, store, adapter);
        keypad = std::make_shared<Keypad>("D1", tcv::hw::model_info(model_key).group(Controller::Keypad), record);
        keypad->address_mapping = make_sequence(make_identity_mapping(store), make_default_action_mapping(store));
        keypad->setup(plugins, store, factory, adapter);
        ASSERT_TRUE(device->add_controller(keypad));
        QObject::connect(device.get(), &Device::action_triggered,
                         [this](std::shared_ptr<TCVAction0> action, tcv::Controller, tcv::TriggerInput) {
                             triggered.push_back(action);
                         });
        host = std::make_unique<DeviceHost>(*device, *store);
        tcv::actions::set_action_host(host.get());
    }

    void TearDown() override
    {
        tcv::actions::set_action_host(nullptr);
        set_profiles_info_writer(nullptr);
    }

    static void place(tcv::dom::Profile &page, int column, int row, const std::string &type)
    {
        page.Controllers.at(Controller::Keypad).Actions[{column, row}] = make_action(type);
    }

    // Puts a counting action in place of the stored action before a page binds it.
    std::shared_ptr<SpyAction> spy_at(const tcv::dom::Profile &page, int column, int row, bool valid = true)
    {
        const tcv::Address at = address("D1", page.UUID, Controller::Keypad, column, row);
        auto spy = std::make_shared<SpyAction>(*store->get_action(at), valid);
        spy->setAddress(at);
        keypad->live_actions.insert(spy, at);
        return spy;
    }

    bool press(int key, int session = 1) { return device->dispatch_state(key_event(key, true), session); }
    bool release(int key, int session = 1) { return device->dispatch_state(key_event(key, false), session); }
};

} // namespace vmtest
