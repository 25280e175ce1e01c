#include "core/engine/viewmodels/touch_panel.h"

#include <bit>

#include "actions/core/action0.h"
#include "actions/core/factory.h"
#include "core/base/logging/logging.h"
#include "core/model/dom/page.h"
#include "core/model/plugins/storage.h"

namespace tcv::viewmodels {

namespace {

constexpr const char module_name[] = "Core";
constexpr int log_error = 0;

} // namespace

TouchPanel::~TouchPanel() = default;

std::uint64_t TouchPanel::press_token(const TCVAction0 *action, const uuids::uuid &page) noexcept
{
    return (page_hash(page) << 1) ^ static_cast<std::uint64_t>(std::hash<const TCVAction0 *>{}(action));
}

void TouchPanel::init()
{
    for (const Sensor &sensor : sensors()) {
        std::shared_ptr<TCVAction0> action;
        const tcv::dom::Action *definition = plugins ? plugins->find_action(sensor.identifier, true) : nullptr;
        if (definition && actions_factory) {
            action = actions_factory->create(tcv::actions::actionToStoredRecord(*definition), false);
            if (action)
                action->setAddress(position_address(sensor.position));
        }
        m_actions[sensor.position] = action;
        m_pressTokens[sensor.position] = 0;
    }
    for (const Sensor &sensor : sensors()) {
        if (!action_at(sensor.position)) {
            logging::log(log_error, module_name, __PRETTY_FUNCTION__, logging::msg_type::text,
                         "Failed to setup page navigation for sensors buttons.");
            break;
        }
    }
}

std::shared_ptr<TCVAction0> TouchPanel::action_at(const tcv::Coordinates &position)
{
    const auto it = m_actions.find(position);
    return it == m_actions.end() ? nullptr : it->second;
}

bool TouchPanel::dispatch_state(const tcv::hw::ctrlState_t &state, tcv::SessionState sessionState)
{
    if (sessionState != tcv::session_active)
        return false;
    const std::vector<Sensor> all = sensors();
    const Sensor *sensor = nullptr;
    for (const Sensor &each : all)
        if (each.index == state.index)
            sensor = &each;
    if (!sensor)
        return false;
    const tcv::Coordinates position = sensor->position;
    // Held by value: a page action may switch pages while it runs.
    const std::shared_ptr<TCVAction0> action = action_at(position);

    if (state.pressed()) {
        if (action) {
            m_pressTokens[position] = press_token(action.get(), address.page);
            bool down = false;
            if (action->isValidAction(-1)) {
                down = action->ProcessKeyDown(-1);
                emit action_triggered(action, action->address().controller, tcv::TriggerInput::Other);
            }
            on_sensor_pressed(sensor->index, down);
        }
        return true;
    }
    if (action && m_pressTokens[position] == press_token(action.get(), address.page)) {
        if (action->isValidAction(-1) && action->ProcessKeyUp(-1) && action->switchesStatesAutomatically() &&
            action->stateCount(false) > 1)
            action->setState(action->currentState() + 1);
        on_sensor_released(sensor->index);
    }
    m_pressTokens[position] = 0;
    return true;
}

// ----- Bessa -----

std::vector<TouchPanel::Sensor> Bessa::sensors() const
{
    return {{0, {0, 0}, "com.orvane.tactiva.page.previous"},
            {1, {2, 0}, "com.orvane.tactiva.page.next"},
            {2, {3, 0}, "com.orvane.tactiva.profile.rotate"}};
}

void Bessa::switch_profile(const tcv::dom::Profile *page, int)
{
    if (page)
        address.page = page->UUID;
}

} // namespace tcv::viewmodels
