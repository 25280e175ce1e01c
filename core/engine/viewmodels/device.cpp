#include "core/engine/viewmodels/device.h"

#include <unordered_map>

#include "actions/core/action0.h"
#include "core/base/logging/logging.h"
#include "core/model/profiles/device.h"
#include "core/model/profiles/storage.h"
#include "core/engine/viewmodels/controller.h"
#include "core/engine/viewmodels/device_profiles_info.h"
#include "devices/adapters/device_adapter.h"

namespace tcv::viewmodels {

namespace {

constexpr std::string_view log_module = "tcv_viewmodels_device";
constexpr int log_error = 0;

const std::unordered_map<std::uint16_t, tcv::Controller> &routing_table()
{
    static const std::unordered_map<std::uint16_t, tcv::Controller> table{
        {tcv::hw::event_type::Key, tcv::Controller::Keypad},
        {tcv::hw::event_type::TouchStrip, tcv::Controller::Encoder},
        {tcv::hw::event_type::Dial, tcv::Controller::Encoder},
        {tcv::hw::event_type::QuilPanel, tcv::Controller::Quil},
        {tcv::hw::event_type::BessaPanel, tcv::Controller::Bessa},
    };
    return table;
}

bool holds(const tcv::dom::Profile &page, const uuids::uuid &uuid)
{
    return page.UUID == uuid || tcv::profiles::Storage::find_profile(page, uuid) != nullptr;
}

} // namespace

Device::Device(const tcv::dom::Device &device, std::shared_ptr<tcv::profiles::Storage> profiles_,
               std::shared_ptr<tcv::DeviceAdapter> adapter_)
    : model(device.model), device_id(device.id), adapter(std::move(adapter_)), profiles(std::move(profiles_))
{
}

Device::~Device() = default;

bool Device::add_controller(std::shared_ptr<Controller> controller)
{
    if (!controller)
        return false;
    const tcv::Controller kind(controller->kind());
    if (controllers.contains(kind))
        return false;
    controllers.emplace(kind, controller);
    if (adapter)
        adapter->addControllerKind(kind);
    Controller *raw = controller.get();
    connect(raw, &Controller::icon_changed, this, &Device::icon_changed);
    connect(raw, &Controller::all_icons_changed, this, &Device::all_icons_changed);
    connect(raw, &Controller::action_triggered, this, &Device::action_triggered);
    connect(raw, &Controller::nested_actions_removed, this, &Device::nested_actions_removed);
    connect(raw, &Controller::notify_peers_action_triggered, this, &Device::on_peer_action_triggered);
    return true;
}

Device::Resolved Device::resolve(const uuids::uuid &target) const
{
    Resolved found;
    if (!profiles)
        return found;
    uuids::uuid page = target;
    if (const tcv::dom::Umbrella *umbrella = profiles->find_umbrella_record(target))
        page = umbrella->Pages.Current;
    if (page.is_nil())
        return found;
    for (const tcv::dom::Device *device : profiles->devices({})) {
        for (const auto &[id, umbrella] : device->umbrellas) {
            for (const auto &[page_id, top] : umbrella.Pages.profiles) {
                if (top.UUID == page)
                    return {&top, &top, &umbrella};
                if (const tcv::dom::Profile *folder = tcv::profiles::Storage::find_profile(top, page))
                    return {folder, &top, &umbrella};
            }
        }
    }
    return found;
}

bool Device::switch_to_profile(const uuids::uuid &target, int flags)
{
    const bool temporary = (flags & switch_flag::temporary) != 0;
    const bool active = !temporary_umbrella.is_nil();
    const bool leaving = temporary && target.is_nil();
    if (leaving && !active) {
        logging::log(log_error, log_module, __PRETTY_FUNCTION__, logging::msg_type::text, "{}", "Profile not found");
        return false;
    }
    const Resolved resolved = resolve(leaving ? return_page : target);
    if (!resolved.page) {
        logging::log(log_error, log_module, __PRETTY_FUNCTION__, logging::msg_type::text, "{}", "Profile not found");
        return false;
    }
    if (resolved.umbrella->Device.UUID != device_id) {
        logging::log(log_error, log_module, __PRETTY_FUNCTION__, logging::msg_type::text, "{}",
                     "Profile from other device");
        return false;
    }

    if (leaving || !active) {
        if (temporary && !leaving) {
            return_page = displayed_page;
            temporary_umbrella = resolved.umbrella->UUID;
        } else {
            return_page = uuids::uuid();
            temporary_umbrella = uuids::uuid();
            setDeviceProfilesInfo(device_id, "TCVProfilesPreferred", uuids::to_string(resolved.umbrella->UUID), -1);
        }
    }

    displayed_page = resolved.page->UUID;
    in_temporary_profile = !temporary_umbrella.is_nil();
    if (resolved.page == resolved.top_page) {
        const tcv::dom::Umbrella *own = nullptr;
        for (tcv::dom::Device *device : profiles->mutable_devices(device_id))
            if (const auto it = device->umbrellas.find(resolved.umbrella->UUID); it != device->umbrellas.end())
                own = &it->second;
        const uuids::uuid default_page = own ? own->Pages.Default : uuids::uuid();
        // The default page is shown under every page; it never becomes the current one.
        if (displayed_page != default_page)
            profiles->set_current_page(resolved.umbrella->UUID, displayed_page);
    }
    for (const auto &[kind, controller] : controllers)
        controller->switch_profile(resolved.page, flags & switch_flag::hint_mask);
    emit displayed_profile_changed(device_id);
    return true;
}

const tcv::dom::Umbrella *Device::displayed_profile(bool own_device_only, int *position) const
{
    if (position)
        *position = -1;
    if (!profiles || displayed_page.is_nil())
        return nullptr;
    for (const tcv::dom::Device *device : profiles->devices(own_device_only ? device_id : std::string())) {
        for (const auto &[id, umbrella] : device->umbrellas) {
            for (const auto &[page_id, top] : umbrella.Pages.profiles) {
                if (!holds(top, displayed_page))
                    continue;
                if (position) {
                    const auto &order = umbrella.Pages.Pages;
                    for (std::size_t i = 0; i < order.size(); ++i)
                        if (order[i] == top.UUID)
                            *position = static_cast<int>(i);
                }
                return &umbrella;
            }
        }
    }
    return nullptr;
}

bool Device::switch_to_page(int index, int flags)
{
    const tcv::dom::Umbrella *umbrella = displayed_profile(false);
    if (!umbrella) {
        logging::log(log_error, log_module, __PRETTY_FUNCTION__, logging::msg_type::text, "{}", "Page not found");
        return false;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= umbrella->Pages.Pages.size())
        return false;
    const uuids::uuid page = umbrella->Pages.Pages[static_cast<std::size_t>(index)];
    return switch_to_profile(page, flags);
}

bool Device::page_event(std::int32_t command, std::int32_t target, int sessionState)
{
    if (sessionState != tcv::session_active)
        return false;
    int position = -1;
    displayed_profile(true, &position);
    switch (command) {
    case tcv::hw::page_command::GoTo:
        return switch_to_page(target, 0);
    case tcv::hw::page_command::Next: {
        const int n = page_count();
        return n >= 2 && switch_to_page((position + 1) % n, switch_flag::next);
    }
    case tcv::hw::page_command::Previous: {
        const int n = page_count();
        return n >= 2 && switch_to_page((n + position - 1) % n, switch_flag::previous);
    }
    default:
        return false;
    }
}

bool Device::dispatch_state(const tcv::hw::ctrlState_t &state, int sessionState)
{
    if (state.type == tcv::hw::event_type::Page)
        return state.pressed() && page_event(state.index, state.pageTarget(), sessionState);
    if (state.type == tcv::hw::event_type::TouchStrip && state.index == tcv::hw::touch_kind::Swipe) {
        switch (state.swipeDirection()) {
        case 1:
            return page_event(tcv::hw::page_command::Next, 0, sessionState);
        case 2:
            return page_event(tcv::hw::page_command::Previous, 0, sessionState);
        case 3:
        case 4:
            return false;
        default:
            break;
        }
    }
    const auto route = routing_table().find(state.type);
    if (route == routing_table().end())
        return false;
    const auto controller = controllers.find(route->second);
    return controller != controllers.end() && controller->second->dispatch_state(state, sessionState);
}

void Device::on_peer_action_triggered(std::shared_ptr<TCVAction0> source, tcv::hw::ctrlState_t state,
                                      tcv::SessionState sessionState)
{
    for (const auto &[kind, controller] : controllers)
        controller->on_peer_action_triggered(source, state, sessionState);
}

uuids::uuid Device::displayed_umbrella() const
{
    const tcv::dom::Umbrella *umbrella = displayed_profile(false);
    return umbrella ? umbrella->UUID : uuids::uuid();
}

DisplayedLocation Device::displayedLocation() const
{
    return {model, device_id, displayed_umbrella(), displayed_page};
}

int Device::page_count() const
{
    const tcv::dom::Umbrella *umbrella = displayed_profile(true);
    return umbrella ? static_cast<int>(umbrella->Pages.Pages.size()) : -1;
}

uuids::uuid Device::find_profile_for_application(const std::string &app) const
{
    if (!profiles)
        return {};
    for (const tcv::dom::Device *device : profiles->devices(device_id))
        for (const auto &[id, umbrella] : device->umbrellas)
            if (umbrella.AppIdentifier && *umbrella.AppIdentifier == app)
                return umbrella.UUID;
    return {};
}

std::shared_ptr<TCVAction0> Device::find_action(std::function<bool(std::shared_ptr<TCVAction0>)> predicate) const
{
    for (const auto &[kind, controller] : controllers)
        for (int i = 0; i < controller->columns * controller->rows; ++i) {
            auto action = controller->action_at({i % controller->columns, i / controller->columns});
            if (action && predicate(action))
                return action;
        }
    return {};
}

void Device::for_each_action(std::function<void(std::shared_ptr<TCVAction0>)> fn) const
{
    for (const auto &[kind, controller] : controllers)
        for (const auto &[stored, action] : controller->live_actions)
            if (action)
                fn(action);
}

void Device::for_each_pinned_action(std::function<void(std::shared_ptr<TCVAction0>)> fn) const
{
    for (const auto &[kind, controller] : controllers)
        controller->for_each_pinned_action(fn);
}

void Device::stop_actions()
{
    for_each_action([](std::shared_ptr<TCVAction0> action) { action->stop(); });
}

} // namespace tcv::viewmodels
