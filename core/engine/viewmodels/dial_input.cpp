// Dial and touch-strip input of the dial view model, and the routes that choose which action of a
// dial column the dial drives.
#include <chrono>

#include <QTimer>

#include "actions/core/action0.h"
#include "core/model/profiles/storage.h"
#include "core/engine/viewmodels/dial.h"
#include "core/engine/viewmodels/feedback_holder.h"

namespace tcv::viewmodels {

namespace {

constexpr std::int64_t long_press_ns = 500'000'000;
constexpr int hold_check_ms = 250;

std::int64_t now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::uint64_t Encoder::press_token(const TCVAction0 *action) const noexcept
{
    return (page_hash(address.page) << 1) ^ static_cast<std::uint64_t>(std::hash<const TCVAction0 *>{}(action));
}

bool Encoder::dispatch_state(const tcv::hw::ctrlState_t &state, tcv::SessionState sessionState)
{
    if (state.type == tcv::hw::event_type::Dial) {
        if (state.dialEvent() == 1) {
            if (sessionState != tcv::session_active || state.index < 0 || state.index >= columns * rows)
                return false;
            const tcv::Coordinates target = resolve_route(position_of(state.index)).first;
            const auto action = action_at(target);
            if (!action)
                return false;
            const int ticks = state.dialTicks();
            const bool result = action->encoderRotate(ticks, state.dialPressed());
            emit action_triggered(action, action->address().controller, tcv::TriggerInput::DialRotation);
            if (action->acceptsInput(2) && feedbacks)
                feedbacks->showRotationFeedback(target, ticks < 0, !result);
            emit notify_peers_action_triggered(action, state, tcv::session_active);
            return result;
        }
        if (state.dialEvent() != 0)
            return false;
        if (sessionState == tcv::session_inactive) {
            if (!state.dialPressed() && state.index >= 0 && state.index < columns * rows)
                press_states[resolve_route(position_of(state.index)).first] = PressState{};
            return false;
        }
        return press_or_release(state);
    }
    if (state.type != tcv::hw::event_type::TouchStrip)
        return false;
    if (sessionState != tcv::session_active || state.index < 0 || state.index > 1 || !feedbacks)
        return false;
    const QPoint touch(state.touchX(), state.touchY());
    const auto &geometry = feedbacks->geometry();
    std::optional<tcv::Coordinates> hit;
    for (int i = 0; i < columns * rows && !hit; ++i) {
        const tcv::Coordinates cell = position_of(i);
        if (geometry.cellRect(cell.column, cell.row).contains(touch))
            hit = cell;
    }
    if (!hit)
        return false;
    const tcv::Coordinates target = model_31vns4401 ? resolve_route({hit->column, 0}).first : *hit;
    if (!inside(target))
        return false;
    const auto action = action_at(target);
    if (!action)
        return false;
    if (target == *hit) {
        const QPoint point = touch - geometry.cellRect(hit->column, hit->row).topLeft();
        const std::string item = feedbacks->elementAt(*hit, touch);
        const bool hold = state.index == 1;
        const bool result = action->touchbarTap(point, item, hold);
        emit action_triggered(action, action->address().controller, tcv::TriggerInput::Other);
        if (action->acceptsInput(1))
            feedbacks->showTouchFeedback(*hit, point, hold, !result);
        emit notify_peers_action_triggered(action, state, tcv::session_active);
        return result;
    }
    const tcv::Coordinates key{hit->column, 0};
    if (const auto it = routes.find(key); it != routes.end() && it->second.action_count >= 2 && action_at(*hit))
        set_route(key, *hit);
    return false;
}

bool Encoder::press_or_release(const tcv::hw::ctrlState_t &state)
{
    if (state.index < 0 || state.index >= columns * rows)
        return false;
    const tcv::Coordinates cell = position_of(state.index);
    const auto [target, routed] = resolve_route(cell);
    const auto action = action_at(target);
    if (!action)
        return false;
    PressState &st = press_states[target];
    const std::uint64_t token = press_token(action.get());
    bool result = false;
    const auto press = [&] {
        result = action->encoderPress(true);
        emit action_triggered(action, action->address().controller, tcv::TriggerInput::Other);
        if (action->acceptsInput(0) && feedbacks)
            feedbacks->showPressFeedback(target, true, !result);
    };
    if (state.dialPressed()) {
        if (!routed) {
            st = PressState{token, false, 0};
            press();
        } else {
            st = PressState{token, true, now_ns()};
            if (!hold_timer->isActive())
                hold_timer->start(hold_check_ms);
        }
    } else if (routed && st.held) {
        const std::int64_t held_ns = now_ns() - st.pressed_at;
        if (st.token != token) {
            st = PressState{};
        } else if (held_ns <= long_press_ns) {
            st = PressState{token, false, 0};
            press();
            // The release follows after as long as the dial was really held down.
            const int delay_ms = static_cast<int>(held_ns / 1'000'000);
            QTimer::singleShot(delay_ms, Qt::PreciseTimer, this, [this, copy = state] { press_or_release(copy); });
        } else {
            st = PressState{};
            switch_next_route(cell);
        }
    } else {
        if (st.token == token) {
            result = action->encoderPress(false);
            if (action->acceptsInput(0) && feedbacks)
                feedbacks->showPressFeedback(target, false, !result);
        }
        press_states[target] = PressState{};
    }
    emit notify_peers_action_triggered(action, state, tcv::session_active);
    return result;
}

void Encoder::check_held()
{
    if (press_states.empty())
        return;
    bool any_held = false;
    const std::int64_t now = now_ns();
    for (const auto &[cell, st] : press_states) {
        if (!st.held)
            continue;
        any_held = true;
        if (now - st.pressed_at <= long_press_ns || !feedbacks)
            continue;
        const tcv::Coordinates key{cell.column, 0};
        const auto [next, entry] = next_route(key);
        if (entry)
            feedbacks->moveRoute(entry->target, next);
    }
    if (any_held)
        hold_timer->start(hold_check_ms);
}

std::pair<tcv::Coordinates, bool> Encoder::resolve_route(const tcv::Coordinates &cell) const
{
    const auto it = routes.find(cell);
    if (it == routes.end())
        return {cell, false};
    return {it->second.target, tamberlo_family && it->second.action_count >= 2};
}

std::pair<tcv::Coordinates, Encoder::RouteEntry *> Encoder::next_route(const tcv::Coordinates &key)
{
    const auto it = routes.find(key);
    if (it == routes.end() || it->second.action_count < 2 || rows <= 0)
        return {{-1, -1}, nullptr};
    const auto [c, r] = it->second.target;
    for (int step = 1; step < rows; ++step) {
        const tcv::Coordinates candidate{c, ((r + step) % rows + rows) % rows};
        if (action_at(candidate))
            return {candidate, &it->second};
    }
    return {{-1, -1}, nullptr};
}

void Encoder::store_route(const tcv::Coordinates &key, const tcv::Coordinates &target)
{
    if (!profiles)
        return;
    profiles->update_controller_value(address.page, tcv::Controller(tcv::Controller::Encoder),
                                      [&](tcv::dom::Controller &controller) {
                                          controller.Routers[key] = target;
                                          return true;
                                      });
}

void Encoder::switch_next_route(const tcv::Coordinates &key)
{
    const auto [next, entry] = next_route(key);
    if (!entry)
        return;
    entry->target = next;
    store_route(key, next);
    update_route_indicators();
}

void Encoder::set_route(const tcv::Coordinates &key, const tcv::Coordinates &target)
{
    routes[key].target = target;
    store_route(key, target);
    update_route_indicators();
}

void Encoder::sync_route()
{
    routes.clear();
    const tcv::Controller own(tcv::Controller::Encoder);
    const tcv::dom::Profile *page = nullptr;
    if (profiles)
        page = std::as_const(*profiles).locate_page(address.page).page;
    if (page) {
        if (const auto it = page->Controllers.find(own); it != page->Controllers.end())
            for (const auto &[key, target] : it->second.Routers)
                routes.emplace(key, RouteEntry{target, 0});
    }
    for (int c = 0; c < columns; ++c) {
        std::uint64_t count = 0;
        std::optional<tcv::Coordinates> first;
        for (int r = 0; r < rows; ++r)
            if (action_at({c, r})) {
                ++count;
                if (!first)
                    first = tcv::Coordinates{c, r};
            }
        const tcv::Coordinates key{c, 0};
        if (const auto it = routes.find(key); it != routes.end()) {
            if (action_at(it->second.target))
                it->second.action_count = count;
            else if (first)
                it->second = RouteEntry{*first, count};
            else
                routes.erase(it);
        } else if (first) {
            routes.emplace(key, RouteEntry{*first, count});
        }
    }
    tcv::Feedbacks::Routes active;
    for (const auto &[key, entry] : routes)
        if (entry.action_count >= 2)
            active.emplace(key, entry.target);
    if (page && profiles) {
        profiles->update_profile_value(address.page, [&](tcv::dom::Profile &stored) {
            const auto it = stored.Controllers.find(own);
            if (it == stored.Controllers.end())
                return false;
            if (it->second.Routers.empty() && active.empty())
                return false;
            it->second.Routers = active;
            return true;
        });
    }
    update_route_indicators();
}

void Encoder::update_route_indicators()
{
    if (!feedbacks)
        return;
    tcv::Feedbacks::Routes active;
    for (const auto &[key, entry] : routes)
        if (entry.action_count >= 2)
            active.emplace(key, entry.target);
    feedbacks->syncRoutes(active);
}

} // namespace tcv::viewmodels
