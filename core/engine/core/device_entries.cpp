#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/engine/core/address_mappings.h"
#include "core/engine/core/core.h"
#include "core/base/logging/logging.h"
#include "core/model/profiles/device.h"
#include "core/model/profiles/filter.h"
#include "core/model/profiles/storage.h"
#include "core/engine/viewmodels/device.h"
#include "core/engine/viewmodels/dial.h"
#include "core/engine/viewmodels/keypad.h"
#include "core/engine/viewmodels/touch_panel.h"
#include "devices/adapters/adapter_factory.h"
#include "devices/catalogue/model_info.h"

namespace tcv {
namespace {

constexpr const char module_name[] = "Core";
constexpr int log_error = 0;
constexpr int log_warning = 1;
constexpr int log_info = 2;
constexpr int log_debug = 3;

// A copy of the store's record of the id (model key and id only); empty texts when there is none.
dom::Device device_record(const profiles::Storage &store, const std::string &device_id)
{
    dom::Device record;
    if (const auto it = store.device_map.find(device_id); it != store.device_map.end()) {
        record.model = it->second.model;
        record.id = it->second.id;
    }
    return record;
}

// The controller view model of the kind with its address mapping, or null for a kind that has no
// view model class in this build.
std::shared_ptr<viewmodels::Controller> make_controller(int kind, const std::string &device_id,
                                                        const TCVDeviceModelsCapabilities::ControllerDescription &group,
                                                        const dom::Device &record,
                                                        const std::shared_ptr<profiles::Storage> &store)
{
    switch (kind) {
    case Controller::Keypad: {
        auto keypad = std::make_shared<viewmodels::Keypad>(device_id, group, record);
        keypad->address_mapping = viewmodels::make_sequence(viewmodels::make_identity_mapping(store),
                                                            viewmodels::make_default_action_mapping(store));
        return keypad;
    }
    case Controller::Encoder: {
        auto dial = std::make_shared<viewmodels::Encoder>(device_id, group, record);
        dial->address_mapping = viewmodels::make_sequence(viewmodels::make_identity_mapping(store),
                                                          viewmodels::make_folder_stack_mapping(store),
                                                          viewmodels::make_default_action_mapping(store));
        return dial;
    }
    case Controller::Quil: {
        auto quil = std::make_shared<viewmodels::Quil>(device_id, group, record);
        quil->address_mapping = viewmodels::make_sequence(viewmodels::make_identity_mapping(store),
                                                          viewmodels::make_default_action_mapping(store));
        return quil;
    }
    case Controller::Bessa: {
        auto bessa = std::make_shared<viewmodels::Bessa>(device_id, group, record);
        bessa->address_mapping = viewmodels::make_sequence(viewmodels::make_identity_mapping(store),
                                                           viewmodels::make_default_action_mapping(store));
        return bessa;
    }
    default:
        // A kind without a view model of its own.
        return nullptr;
    }
}

} // namespace

void Core::make_device_viewmodel(const std::string &device_id)
{
    const auto plugins = mPlugins;
    const auto store = mProfiles;
    const auto factory = mActionFactory;
    const auto adapter_factory = mDeviceAdapterFactory;

    const dom::Device record = device_record(*store, device_id);
    auto adapter = adapter_factory ? adapter_factory(device_id, record.model)
                                   : make_device_adapter(device_id, record.model);
    auto device = std::make_shared<viewmodels::Device>(record, store, adapter);

    // One controller view model per kind, made from the first group of that kind.
    const auto &model = hw::model_info(record.model);
    std::vector<std::int32_t> kinds;
    for (const auto &group : model.groups) {
        if (std::find(kinds.begin(), kinds.end(), group.kind) == kinds.end())
            kinds.push_back(group.kind);
    }
    for (const auto kind : kinds) {
        auto controller = make_controller(kind, device_id, model.group(kind), record, store);
        if (!controller) {
            logging::log(log_debug, module_name, __PRETTY_FUNCTION__, logging::msg_type::text,
                         "no view model for controller kind {} of device '{}'", kind, device_id);
            continue;
        }
        controller->setup(plugins, store, factory, adapter);
        device->add_controller(std::move(controller));
    }
    for (const auto &[kind, controller] : device->controllers)
        controller->set_display_options(mDisplayOptions, -1, -1, -1, -1);

    auto *raw = device.get();
    connect(raw, &viewmodels::Device::displayed_profile_changed, this, &Core::displayed_profile_changed);
    connect(raw, &viewmodels::Device::icon_changed, this, &Core::icon_changed);
    connect(raw, &viewmodels::Device::all_icons_changed, this, &Core::all_icons_changed);
    connect(raw, &viewmodels::Device::action_triggered, this, &Core::action_triggered);
    connect(raw, &viewmodels::Device::nested_actions_removed, this, &Core::actions_removed);

    mDevices.try_emplace(device_id, std::move(device));
}

bool Core::create_device(const std::string &device_id, const std::string &model)
{
    if (mDevices.contains(device_id)) {
        logging::log(log_warning, module_name, __PRETTY_FUNCTION__, logging::msg_type::text, "{}",
                     logging::string_printf("Device with id '%s' already exists", device_id.c_str()));
        return false;
    }
    const auto umbrella = mProfiles->create_new_device(device_id, model);
    if (umbrella.is_nil()) {
        logging::log(log_error, module_name, __PRETTY_FUNCTION__, logging::msg_type::text, "{}",
                     logging::string_printf("Failed to create new device for '%s' - '%s'", device_id.c_str(),
                                            model.c_str()));
        return false;
    }
    make_device_viewmodel(device_id);
    emit devices_changed();
    emit umbrella_changed(device_id);
    return switch_device_profile(device_id, umbrella, 0);
}

bool Core::clone_device(const std::string &source_id, const uuids::uuid &source_umbrella, const std::string &new_id,
                        const std::string &new_model)
{
    if (!mDevices.contains(source_id))
        return false;
    const auto filter = profiles::make_composition_filter(profiles::make_device_model_filter(new_model),
                                                          profiles::make_back_to_parent_fixup_filter(mProfiles));
    const auto copy = mProfiles->clone_device(source_id, source_umbrella, new_id, new_model, filter);
    make_device_viewmodel(new_id);
    emit devices_changed();
    emit umbrella_changed(new_id);
    // A failed copy leaves the new device without a profile to show; that is not a failure here.
    if (copy.is_nil())
        return true;
    return switch_device_profile(new_id, copy, 0);
}

void Core::release_device_entry(viewmodels::Device &device)
{
    device.stop_actions();
    for (const auto &[kind, controller] : device.controllers)
        controller->unload_actions();
    disconnect(&device, nullptr, this, nullptr);
}

bool Core::drop_device_entry(const std::string &device_id)
{
    // Taken out first: nothing an action does while it stops finds the entry half torn down.
    auto entry = mDevices.extract(device_id);
    if (entry.empty())
        return false;
    if (entry.mapped())
        release_device_entry(*entry.mapped());
    return true;
}

void Core::drop_device_entries()
{
    auto dropped = std::exchange(mDevices, {});
    for (const auto &[id, device] : dropped)
        if (device)
            release_device_entry(*device);
}

bool Core::remove_device(const std::string &device_id)
{
    if (!drop_device_entry(device_id))
        return false;
    const bool deleted = mProfiles->delete_device(device_id);
    if (!deleted && mProfiles->device_map.contains(device_id))
        make_device_viewmodel(device_id);
    emit devices_changed();
    return deleted;
}

bool Core::activate_device_viewmodel(const std::string &device_id)
{
    const auto it = mProfiles->device_map.find(device_id);
    if (it == mProfiles->device_map.end() || it->second.model.empty()) {
        logging::log(log_warning, module_name, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "device '{}' not found in profiles", device_id);
        return false;
    }
    if (mDevices.contains(device_id)) {
        logging::log(log_info, module_name, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "viewmodel for device '{}' already exists", device_id);
        return true;
    }
    std::vector<uuids::uuid> umbrellas;
    for (const auto &[uuid, umbrella] : it->second.umbrellas)
        umbrellas.push_back(uuid);

    make_device_viewmodel(device_id);
    if (!umbrellas.empty())
        (void)switch_device_profile(device_id, umbrellas.front(), 0);

    QMetaObject::invokeMethod(
        this,
        [this, device_id] {
            emit devices_changed();
            emit device_visibility_changed(device_id, true);
        },
        Qt::QueuedConnection);
    logging::log(log_info, module_name, __PRETTY_FUNCTION__, logging::msg_type::text,
                 "device '{}' viewmodel activated", device_id);
    return true;
}

void Core::destroy_device_viewmodel(const std::string &device_id)
{
    if (!drop_device_entry(device_id)) {
        logging::log(log_warning, module_name, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "device '{}' not found in mDevices", device_id);
        return;
    }
    emit devices_changed();
    emit device_visibility_changed(device_id, false);
    logging::log(log_info, module_name, __PRETTY_FUNCTION__, logging::msg_type::text,
                 "device '{}' viewmodel destroyed", device_id);
}

bool Core::switch_device_profile(const std::string &device_id, const uuids::uuid &target, int argument)
{
    const auto it = mDevices.find(device_id);
    return it != mDevices.end() && it->second && it->second->switch_to_profile(target, argument);
}

std::vector<std::string> Core::device_ids() const
{
    std::vector<std::string> ids;
    ids.reserve(mDevices.size());
    for (const auto &[id, device] : mDevices)
        ids.push_back(id);
    return ids;
}

std::vector<std::string> Core::device_ids_of_model(const std::string &model) const
{
    std::vector<std::string> ids;
    for (const auto *device : mProfiles->devices({})) {
        if (device->model == model)
            ids.push_back(device->id);
    }
    return ids;
}

viewmodels::DisplayedLocation Core::device_for_profile(const uuids::uuid &umbrella) const
{
    for (const auto *device : mProfiles->devices({})) {
        if (device->umbrellas.contains(umbrella))
            return displayed_location(device->id);
    }
    return {};
}

viewmodels::DisplayedLocation Core::displayed_location(const std::string &device_id) const
{
    const auto it = mDevices.find(device_id);
    return it != mDevices.end() && it->second ? it->second->displayedLocation() : viewmodels::DisplayedLocation{};
}

std::shared_ptr<viewmodels::Device> Core::device_viewmodel(const std::string &device_id) const
{
    const auto it = mDevices.find(device_id);
    return it == mDevices.end() ? nullptr : it->second;
}

} // namespace tcv
