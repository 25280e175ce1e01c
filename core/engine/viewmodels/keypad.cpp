#include "core/engine/viewmodels/keypad.h"

#include <bit>
#include <chrono>
#include <thread>

#include "actions/core/action0.h"
#include "actions/core/factory.h"
#include "core/model/profiles/storage.h"
#include "devices/adapters/device_adapter.h"

namespace tcv::viewmodels {

namespace {

constexpr int device_image_again = refresh::device | refresh::keep_binding;
constexpr int pressed_paint_flags = 12;

} // namespace

Keypad::Keypad(const std::string &device_id, const TCVDeviceModelsCapabilities::ControllerDescription &description,
               const tcv::dom::Device &device)
    : Controller(device_id, description, device)
{
    m_keyActions.max_load_factor(1.0F);
    m_pressTokens.max_load_factor(1.0F);
    m_pinnedActions.max_load_factor(1.0F);
}

Keypad::~Keypad()
{
    stop_rendering();
    unload_actions();
    auto pinned = std::move(m_pinnedActions);
    m_pinnedActions.clear();
    for (auto &[pin, action] : pinned) {
        action->stop();
        action->willDisappear();
        const tcv::Address stored = action->address();
        action.reset();
        prune(stored);
    }
    if (adapter)
        adapter->purgeImageUploads(-1);
}

std::uint64_t Keypad::press_token(const TCVAction0 *action, const uuids::uuid &page) noexcept
{
    return (std::byteswap(page_hash(page)) * 2) ^ static_cast<std::uint64_t>(std::hash<const TCVAction0 *>{}(action));
}

bool Keypad::inside(const tcv::Coordinates &p) const noexcept
{
    return p.column >= 0 && p.column < columns && p.row >= 0 && p.row < rows;
}

bool Keypad::is_pinned(const TCVAction0 *action) const
{
    for (const auto &[pin, pinned] : m_pinnedActions)
        if (pinned.get() == action)
            return true;
    return false;
}

void Keypad::prune(const tcv::Address &stored)
{
    live_actions.release(stored);
}

bool Keypad::key_shows(const tcv::Coordinates &position, const tcv::Address &stored) const
{
    const auto it = m_keyActions.find(position);
    return it != m_keyActions.end() && it->second && it->second->address() == stored;
}

std::shared_ptr<TCVAction0> Keypad::make_live_action(const tcv::Address &stored)
{
    if (!inside(stored.coordinates))
        return {};
    if (const auto pooled = live_actions.find(stored); pooled != live_actions.end() && pooled->second)
        return pooled->second;
    if (!profiles || !actions_factory)
        return {};
    const tcv::dom::Action *record = profiles->get_action(stored);
    if (!record)
        return {};
    auto action = live_actions.obtain(stored, [&] { return actions_factory->create(*record, false); });
    if (action)
        connect_action(action, stored);
    return action;
}

void Keypad::connect_action(const std::shared_ptr<TCVAction0> &action, const tcv::Address &stored)
{
    const tcv::Coordinates position = stored.coordinates;
    TCVAction0 *raw = action.get();
    connect(raw, &TCVAction0::actionChanged, this, [this, stored, position] {
        if (key_shows(position, stored))
            save_action(stored);
    });
    connect(raw, &TCVAction0::iconChanged, this, [this, stored, position](int mode) {
        if (key_shows(position, stored))
            reload_icon(position, mode);
    });
    connect(raw, &TCVAction0::requestKeyRepaint, this, [this, stored, position] {
        if (key_shows(position, stored))
            reload_icon(position, device_image_again);
    });
    connect(raw, &TCVAction0::requestKeyFeedback, this, [this, stored, position](QImage image, int duration) {
        if (!key_shows(position, stored) || !adapter || !adapter->isOpen())
            return;
        composer_show_key_image(position, image, duration < 0 ? 3000 : duration);
        reload_icon(position, device_image_again);
    });
    connect(raw, &TCVAction0::requestTempAnimation, this, [this, stored, position](std::filesystem::path path) {
        if (!key_shows(position, stored) || !adapter || !adapter->isOpen())
            return;
        composer_set_key_animation(position, path);
        reload_icon(position, device_image_again);
    });
    connect(raw, &TCVAction0::requestStyleOverride, this, [this, stored, position](tcv::TitleStyle style) {
        if (key_shows(position, stored) && adapter && adapter->isOpen())
            composer_set_style_override(position, style);
    });
}

bool Keypad::load_action(const tcv::Coordinates &position)
{
    if (position.column < 0 || position.row < 0)
        return false;
    const tcv::Address shown = address_mapping(position_address(position));
    if (auto action = make_live_action(shown)) {
        m_keyActions[position] = action;
        m_pressTokens[position] = 0;
        action->restoreRuntimeState();
        reload_icon(position, refresh::both);
        if (!is_pinned(action.get()))
            action->willAppear();
    }
    return true;
}

void Keypad::unbind(const tcv::Coordinates &position, bool deleting, bool refresh)
{
    const auto it = m_keyActions.find(position);
    if (it == m_keyActions.end())
        return;
    std::shared_ptr<TCVAction0> action = std::move(it->second);
    m_keyActions.erase(it);
    if (action && !is_pinned(action.get())) {
        action->stop();
        action->willDisappear();
        if (deleting)
            action->aboutToBeRemoved();
    }
    m_pressTokens[position] = 0;
    if (action) {
        const tcv::Address stored = action->address();
        action.reset();
        prune(stored);
    }
    if (refresh)
        reload_icon(position, refresh::both);
}

bool Keypad::unload_action(const tcv::Coordinates &position)
{
    unbind(position, true, true);
    return true;
}

bool Keypad::reload_action(const tcv::Coordinates &position)
{
    unload_action(position);
    load_action(position);
    update_claimed_keys();
    return true;
}

void Keypad::unload_actions()
{
    auto bound = std::move(m_keyActions);
    m_keyActions.clear();
    for (auto &[position, action] : bound) {
        m_pressTokens[position] = 0;
        if (!action)
            continue;
        action->stop();
        if (!is_pinned(action.get()))
            action->willDisappear();
        const tcv::Address stored = action->address();
        action.reset();
        prune(stored);
    }
}

void Keypad::advance_state(TCVAction0 &action)
{
    if (action.switchesStatesAutomatically() && action.stateCount(false) >= 2)
        action.setState(action.currentState() + 1);
}

bool Keypad::dispatch_state(const tcv::hw::ctrlState_t &state, tcv::SessionState sessionState)
{
    if (state.type != tcv::hw::event_type::Key || state.index < 0 || state.index >= columns * rows)
        return false;
    const tcv::Coordinates position = position_of(state.index);
    const tcv::Address key = position_address(position);
    const auto bound = m_keyActions.find(position);
    // Held by value: the action may switch the page and unbind itself while it runs.
    const std::shared_ptr<TCVAction0> action = bound == m_keyActions.end() ? nullptr : bound->second;

    if (state.pressed()) {
        if (sessionState == tcv::session_active) {
            composer_clear_key_image(position);
            composer_set_paint_flags(position, pressed_paint_flags);
            if (action) {
                m_pressTokens[position] = press_token(action.get(), address.page);
                bool shown_pressed = false;
                const bool valid = action->isValidAction(-1);
                if (valid) {
                    shown_pressed = action->ProcessKeyDown(-1);
                    emit action_triggered(action, action->address().controller, tcv::TriggerInput::Other);
                }
                if (!shown_pressed)
                    action->showStatusFeedback(true);
                emit notify_peers_action_triggered(action, state, tcv::session_active);
                reload_icon(position, device_image_again);
            }
        }
    } else {
        composer_set_paint_flags(position, 0);
        if (action && m_pressTokens[position] == press_token(action.get(), address.page)) {
            if (action->isValidAction(-1)) {
                const bool up = action->ProcessKeyUp(-1);
                // A key-up that switched the page or replaced the key's action leaves its state.
                if (up && m_pressTokens[position] == press_token(action.get(), address.page))
                    advance_state(*action);
            }
            emit notify_peers_action_triggered(action, state, sessionState);
            reload_icon(position, device_image_again);
        }
        m_pressTokens[position] = 0;
    }
    prune(key);
    return true;
}

void Keypad::trigger_action(const tcv::Coordinates &position)
{
    const auto bound = m_keyActions.find(position);
    if (bound != m_keyActions.end() && bound->second) {
        const std::shared_ptr<TCVAction0> action = bound->second;
        if (!action->isValidAction(-1)) {
            action->showStatusFeedback(true);
        } else {
            action->ProcessKeyDown(-1);
            action->ProcessKeyUp(-1);
            if (action->switchesStatesAutomatically() && action->stateCount(false) > 1)
                action->setState(action->currentState() + 1);
            emit action_triggered(action, action->address().controller, tcv::TriggerInput::Other);
        }
    }
    prune(position_address(position));
}

void Keypad::for_each_action(std::function<void(std::shared_ptr<TCVAction0>)> fn)
{
    for (const auto &[position, action] : m_keyActions)
        fn(action);
}

void Keypad::for_each_pinned_action(std::function<void(std::shared_ptr<TCVAction0>)> fn)
{
    for (const auto &[pin, action] : m_pinnedActions)
        fn(action);
}

std::shared_ptr<TCVAction0> Keypad::action_at(const tcv::Coordinates &position)
{
    const auto it = m_keyActions.find(position);
    return it == m_keyActions.end() ? nullptr : it->second;
}

std::weak_ptr<TCVAction0> Keypad::find_pinned_action(const uuids::uuid &pin)
{
    const auto it = m_pinnedActions.find(pin);
    return it == m_pinnedActions.end() ? std::weak_ptr<TCVAction0>() : it->second;
}

bool Keypad::pin_action(const tcv::Address &stored)
{
    bool pinned = false;
    if (const auto live = live_actions.find(stored); live != live_actions.end() && live->second) {
        const uuids::uuid pin = live->second->action().permanentUUID;
        if (pin.is_nil() || !find_pinned_action(pin).expired())
            return false;
        m_pinnedActions[pin] = live->second;
        pinned = true;
    } else if (const tcv::dom::Action *record = profiles ? profiles->get_action(stored) : nullptr;
               record && !record->permanentUUID.is_nil()) {
        const uuids::uuid pin = record->permanentUUID;
        if (auto action = make_live_action(stored)) {
            m_pinnedActions[pin] = action;
            action->willAppear();
            pinned = true;
        }
    }
    if (pinned)
        emit icon_changed(stored, refresh::canvas);
    return pinned;
}

bool Keypad::unpin_action(const uuids::uuid &pin)
{
    const auto it = m_pinnedActions.find(pin);
    if (it == m_pinnedActions.end())
        return false;
    std::shared_ptr<TCVAction0> action = std::move(it->second);
    m_pinnedActions.erase(it);
    bool bound = false;
    for (const auto &[position, each] : m_keyActions)
        bound = bound || each == action;
    if (!bound) {
        action->stop();
        action->willDisappear();
        action->aboutToBeRemoved();
    }
    const tcv::Address stored = action->address();
    action.reset();
    prune(stored);
    return true;
}

// The pin id goes into the live record and, directly, into the store: the action's own save runs
// only while a key shows it, and a pinned action may be on a page that is not shown.
void Keypad::write_pin(TCVAction0 &action, const uuids::uuid &pin)
{
    action.setPermanentUUID(pin);
    action.storeSettings();
    if (profiles)
        profiles->update_action_value(action.address(), [&pin](tcv::dom::Action &record) {
            record.permanentUUID = pin;
            return true;
        });
}

bool Keypad::set_permanent_uuid(const tcv::Coordinates &position, const uuids::uuid &pin)
{
    const auto action = action_at(position);
    if (!action)
        return false;
    // The record holds one pin id: an entry under an earlier one would go stale.
    const uuids::uuid earlier = action->action().permanentUUID;
    if (!earlier.is_nil() && find_pinned_action(earlier).lock() == action)
        unpin_action(earlier);
    write_pin(*action, pin);
    return pin_action(action->address());
}

bool Keypad::clear_permanent_uuid(const uuids::uuid &requested)
{
    const uuids::uuid pin = requested; // callers may pass the action's own field, cleared below
    const auto it = m_pinnedActions.find(pin);
    if (it == m_pinnedActions.end())
        return false;
    write_pin(*it->second, uuids::uuid());
    unpin_action(pin);
    return true;
}

bool Keypad::trigger_pinned_action(const uuids::uuid &pin)
{
    const auto it = m_pinnedActions.find(pin);
    if (it == m_pinnedActions.end())
        return false;
    const std::shared_ptr<TCVAction0> action = it->second;
    const tcv::Coordinates position = action->address().coordinates;
    const bool shown = action_at(position) == action;
    if (shown) {
        if (m_pressTokens[position] == press_token(action.get(), address.page))
            return true;
        if (!action->isValidAction(-1)) {
            action->showStatusFeedback(true);
            return true;
        }
    } else if (!action->isValidAction(-1)) {
        return true;
    }
    if (!action->ProcessKeyDown(-1))
        return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (action->ProcessKeyUp(-1))
        advance_state(*action);
    else if (shown)
        action->showStatusFeedback(true);
    emit action_triggered(action, action->address().controller, tcv::TriggerInput::Other);
    return true;
}

void Keypad::init()
{
    if (!profiles)
        return;
    tcv::profiles::Storage::action_query_t query;
    query.device_id = address.device_id;
    query.into_folders = true;
    query.into_containers = false;
    std::vector<tcv::Address> pinned;
    profiles->visit_actions(query, [&pinned](const tcv::Address &a, const tcv::dom::Action &record) {
        if (a.controller == tcv::Controller::Keypad && !record.permanentUUID.is_nil())
            pinned.push_back(a);
    });
    for (const auto &a : pinned)
        pin_action(a);
}

bool Keypad::create_action(const std::string &action_identifier, const tcv::Coordinates &position,
                           std::optional<tcv::dom::Action> prepared)
{
    if (const auto shown = action_at(position)) {
        if (shown->address().page == address.page)
            return false;
        unbind(position, false, true);
    }
    const bool created = Controller::create_action(action_identifier, position, std::move(prepared));
    update_claimed_keys();
    return created;
}

bool Keypad::delete_action(const tcv::Address &a)
{
    if (const auto live = live_actions.find(a); live != live_actions.end() && live->second &&
                                                 !live->second->action().permanentUUID.is_nil())
        clear_permanent_uuid(live->second->action().permanentUUID);
    if (a.page == address.page)
        unload_action(a.coordinates);
    else if (const auto shown = action_at(a.coordinates); shown && shown->address() == a)
        // The key shows the deleted action through the address mapping (a default-page action):
        // it must not keep running an action that no longer exists.
        unload_action(a.coordinates);
    const bool deleted = profiles && profiles->delete_action(a);
    load_action(a.coordinates);
    update_claimed_keys();
    return deleted;
}

bool Keypad::move_action(const tcv::Address &from, const tcv::Address &to)
{
    std::vector<uuids::uuid> pins;
    for (const auto &[pin, action] : m_pinnedActions)
        if (action->address() == from || action->address() == to)
            pins.push_back(pin);
    for (const auto &pin : pins)
        unpin_action(pin);
    if (const auto shown = action_at(to.coordinates); shown && shown->address().page != address.page)
        unbind(to.coordinates, false, true);
    const bool moved = Controller::move_action(from, to);
    pin_action(from);
    pin_action(to);
    update_claimed_keys();
    return moved;
}

void Keypad::switch_profile(const tcv::dom::Profile *page, int)
{
    if (!page)
        return;
    stop_rendering();
    for (int i = 0; i < columns * rows; ++i) {
        const tcv::Coordinates position = position_of(i);
        unbind(position, false, false);
        tcv::Address key = position_address(position);
        key.page = page->UUID;
        if (auto action = make_live_action(address_mapping(key))) {
            m_keyActions[position] = action;
            m_pressTokens[position] = 0;
        }
    }
    address.page = page->UUID;
    update_claimed_keys();
    if (adapter)
        adapter->purgeImageUploads(-1);
    composer_next_generation();
    for_each_action([](std::shared_ptr<TCVAction0> action) { action->restoreRuntimeState(); });
    reload_background(refresh::both);
    reload_icons(refresh::both);
    for_each_action([this](std::shared_ptr<TCVAction0> action) {
        if (!is_pinned(action.get()))
            action->willAppear();
    });
}

} // namespace tcv::viewmodels
