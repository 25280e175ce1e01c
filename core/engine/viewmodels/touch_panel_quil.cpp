#include <QMutexLocker>
#include <QTimer>

#include "actions/core/action0.h"
#include "actions/core/factory.h"
#include "core/model/dom/page.h"
#include "core/model/plugins/storage.h"
#include "core/model/profiles/storage.h"
#include "core/engine/viewmodels/feedback_holder_ribbon.h"
#include "core/base/util/key_image.h"
#include "core/engine/viewmodels/touch_panel.h"
#include "devices/adapters/device_adapter.h"

namespace tcv::viewmodels {

namespace {

constexpr tcv::Coordinates left_sensor{0, 0};
constexpr tcv::Coordinates info_bar{1, 0};
constexpr tcv::Coordinates right_sensor{2, 0};
constexpr int switch_images = 0x10011;
constexpr int info_bar_surface = 3;
constexpr int latency_ms = 50;
constexpr int light_key_offset = 8;
constexpr int darker_factor = 150;
constexpr int min_lightness = 100; // a light colour must be brighter than this

bool lit(const QColor &color)
{
    return color.isValid() && color.lightness() > min_lightness;
}

} // namespace

// ----- SensorLight -----

Quil::SensorLight::SensorLight(int index_, tcv::DeviceAdapter *adapter_, const QColor &released, const QColor &pressed_)
    : index(index_), adapter(adapter_), released_color(released), pressed_color(pressed_),
      default_released_color(released), default_pressed_color(pressed_)
{
}

void Quil::SensorLight::send(const QColor &color) const
{
    if (adapter)
        adapter->setKeyColor(index + light_key_offset, color.red(), color.green(), color.blue());
}

void Quil::SensorLight::send_current() const
{
    send(pressed ? pressed_color : released_color);
}

// Colours are compared by value: a theme colour may be held in another colour model than ours.
void Quil::SensorLight::set_colors(const QColor &released, const QColor &pressed_)
{
    if (released.rgba() != released_color.rgba()) {
        released_color = released;
        if (!pressed)
            send(released_color);
    }
    if (pressed_.rgba() != pressed_color.rgba()) {
        pressed_color = pressed_;
        if (pressed)
            send(pressed_color);
    }
}

void Quil::SensorLight::reset_colors()
{
    pressed = false;
    if (released_color.rgba() != default_released_color.rgba()) {
        released_color = default_released_color;
        send(released_color);
    }
    pressed_color = default_pressed_color;
}

void Quil::SensorLight::set_pressed(bool value)
{
    if (value == pressed)
        return;
    pressed = value;
    send_current();
}

// ----- Quil -----

Quil::Quil(const std::string &device_id, const TCVDeviceModelsCapabilities::ControllerDescription &description,
           const tcv::dom::Device &device)
    : TouchPanel(device_id, description, device)
{
}

Quil::~Quil()
{
    // The sensor-button actions are only released: they never appeared through willAppear.
    m_actions.clear();
}

std::vector<TouchPanel::Sensor> Quil::sensors() const
{
    return {{0, left_sensor, "com.orvane.tactiva.page.previous"}, {1, right_sensor, "com.orvane.tactiva.page.next"}};
}

const Quil::SensorLight *Quil::light(int index) const
{
    return index == 0 || index == 1 ? m_lights[index].get() : nullptr;
}

void Quil::init()
{
    TouchPanel::init();
    const bool lights_wired = model == "31VLW4401" || model == "31VLW4402";
    const QColor released("#A1C5FF");
    for (int i = 0; i < 2; ++i)
        m_lights[i] = std::make_unique<SensorLight>(i, lights_wired ? adapter.get() : nullptr, released,
                                                    released.darker(darker_factor));
    m_ribbon = std::make_unique<tcv::Ribbon>(QSize(info_bar_width, info_bar_height), adapter);
    connect(m_ribbon.get(), &tcv::Ribbon::backingStoreUpdated, this, [this] { reload_icon(info_bar, 0); });
}

void Quil::on_sensor_pressed(int index, bool down)
{
    if (m_lights[index])
        m_lights[index]->set_pressed(down);
}

void Quil::on_sensor_released(int index)
{
    if (m_lights[index])
        m_lights[index]->set_pressed(false);
}

void Quil::set_display_options(int options, int width, int height, int device_width, int device_height)
{
    Controller::set_display_options(options, width, height, device_width, device_height);
    if (m_ribbon)
        m_ribbon->onLatencyExpired();
    reload_icons(options);
}

bool Quil::info_bar_shows(const tcv::Address &stored) const
{
    const auto it = m_actions.find(stored.coordinates);
    return stored.coordinates == info_bar && it != m_actions.end() && it->second && it->second->address() == stored;
}

void Quil::connect_info_bar_action(const std::shared_ptr<TCVAction0> &action, const tcv::Address &stored)
{
    TCVAction0 *raw = action.get();
    connect(raw, &TCVAction0::actionChanged, this, [this, stored] { save_action(stored); });
    connect(raw, &TCVAction0::feedbackLayoutChanged, this, [this, stored](bool) {
        if (info_bar_shows(stored))
            show_info_bar_layout(stored);
    });
    connect(raw, &TCVAction0::requestEncoderFeedback, this, [this, stored](QVariantMap payload, bool) {
        if (info_bar_shows(stored) && m_ribbon)
            m_ribbon->poke(payload);
    });
}

bool Quil::load_action(const tcv::Coordinates &position)
{
    if (!(position == info_bar))
        return false;
    const tcv::Address mapped = address_mapping ? address_mapping(position_address(position))
                                                : position_address(position);
    // An edit on the page the bar inherits from can change what it resolves to while it still
    // shows the old action: that one goes first, so it neither lingers nor stays pooled unseen.
    if (const auto held = action_at(position); held && held->address() != mapped)
        unload_action(position);
    std::shared_ptr<TCVAction0> action;
    if (const auto pooled = live_actions.find(mapped); pooled != live_actions.end() && pooled->second) {
        action = pooled->second;
    } else {
        const tcv::dom::Action *record = profiles ? profiles->get_action(mapped) : nullptr;
        if (!record || !actions_factory)
            return true;
        action = actions_factory->create(tcv::dom::Action(*record), false);
        if (!action)
            return true;
        action->setAddress(mapped);
        live_actions.insert(action, mapped);
        connect_info_bar_action(action, mapped);
    }
    m_actions[position] = action;
    m_pressTokens[position] = 0;
    show_info_bar_layout(action->address());
    action->willAppear();
    reload_icon(position, refresh::both);
    return true;
}

bool Quil::unload_action(const tcv::Coordinates &position)
{
    if (!(position == info_bar))
        return false;
    tcv::Address stored = position_address(position);
    if (const auto it = m_actions.find(position); it != m_actions.end() && it->second) {
        std::shared_ptr<TCVAction0> action = std::move(it->second);
        stored = action->address();
        action->stop();
        action->willDisappear();
        m_actions.erase(position);
        m_pressTokens[position] = 0;
        action.reset();
        show_info_bar_layout(stored);
    }
    // The pool entry goes only when nothing else (a peer view, a pending call) still holds it.
    live_actions.release(stored);
    return true;
}

void Quil::unload_actions()
{
    unload_action(info_bar);
    unload_action(left_sensor);
    unload_action(right_sensor);
}

void Quil::for_each_action(std::function<void(std::shared_ptr<TCVAction0>)> fn)
{
    if (auto action = action_at(info_bar))
        fn(action);
}

bool Quil::create_action(const std::string &action_identifier, const tcv::Coordinates &position,
                         std::optional<tcv::dom::Action> prepared)
{
    if (const auto shown = action_at(position)) {
        if (shown->address() == position_address(position))
            return false;
        unload_action(position);
    }
    return Controller::create_action(action_identifier, position, std::move(prepared));
}

bool Quil::delete_action(const tcv::Address &a)
{
    const bool deleted = Controller::delete_action(a);
    load_action(a.coordinates);
    return deleted;
}

void Quil::stop_composer()
{
    if (m_ribbon)
        m_ribbon->composer().suspend();
}

void Quil::start_latency_timer()
{
    if (m_ribbon && m_ribbon->latencyTimer())
        m_ribbon->latencyTimer()->start(latency_ms);
}

void Quil::show_info_bar_layout(const tcv::Address &a)
{
    if (!m_ribbon)
        return;
    stop_composer();
    auto &placed = m_ribbon->component();
    if (placed && m_ribbon->composer().removeLayoutComponent(placed->second) == CFeedbackComposer::eSuccess &&
        CFeedbackComposer::unloadLayout(placed->first, false) == CFeedbackComposer::eSuccess)
        placed.reset();
    if (const auto action = action_at(a.coordinates)) {
        std::filesystem::path base;
        if (plugins) {
            if (const auto origin = plugins->find_action_origin(action->identifier())) {
                const auto &all = plugins->plugins();
                if (const auto it = all.find(origin->UUID); it != all.end())
                    base = it->second.first.path;
            }
        }
        m_ribbon->applyLayout(action, base);
    }
    start_latency_timer();
}

QImage Quil::ribbon_image() const
{
    if (!m_ribbon)
        return {};
    QMutexLocker lock(&m_ribbon->backingStoreLock());
    return m_ribbon->backingStore().copy();
}

void Quil::update_sensor_colors()
{
    if (!m_lights[0] || !m_lights[1])
        return;
    if (const auto action = action_at(info_bar)) {
        for (const QColor &c : action->themeColors()) {
            if (lit(c)) {
                for (auto &light : m_lights)
                    light->set_colors(c, c.darker(darker_factor));
                return;
            }
        }
    }
    const QImage image = ribbon_image();
    if (!image.isNull()) {
        auto [left, right, whole] = tcv::image::edge_colors(image);
        if (!left.isValid() || left.lightness() < min_lightness + 1)
            left = whole;
        if (!right.isValid() || right.lightness() < min_lightness + 1)
            right = whole;
        if (lit(left) && lit(right)) {
            m_lights[0]->set_colors(left, left.darker(darker_factor));
            m_lights[1]->set_colors(right, right.darker(darker_factor));
            return;
        }
    }
    for (auto &light : m_lights)
        light->reset_colors();
}

void Quil::refresh_device()
{
    update_sensor_colors();
    for (const auto &light : m_lights)
        if (light)
            light->send_current();
    if (adapter)
        adapter->drawImage(ribbon_image(), QPoint(8, 4), info_bar_surface);
}

void Quil::reload_icon(const tcv::Coordinates &position, int)
{
    refresh_device();
    emit icon_changed(position_address(position), refresh::canvas);
}

void Quil::reload_icons(int)
{
    refresh_device();
    emit all_icons_changed(address.device_id, refresh::canvas);
}

QPixmap Quil::pixmap(const tcv::Coordinates &position, int, int)
{
    const auto filled = [](const SensorLight *light) {
        QPixmap square(16, 16);
        square.fill(light ? light->released_color : QColor());
        return square;
    };
    if (position == left_sensor)
        return filled(m_lights[0].get());
    if (position == right_sensor)
        return filled(m_lights[1].get());
    if (position == info_bar)
        return QPixmap::fromImage(ribbon_image());
    return {};
}

void Quil::switch_profile(const tcv::dom::Profile *page, int)
{
    stop_composer();
    unload_action(info_bar);
    if (page)
        address.page = page->UUID;
    load_action(info_bar);
    reload_icons(switch_images);
    reload_background(refresh::both);
    start_latency_timer();
}

void Quil::stop_rendering()
{
    if (!m_ribbon)
        return;
    m_ribbon->composer().pauseAnimations();
    const QImage frozen = m_ribbon->composer().renderImage(Qt::black);
    {
        QMutexLocker lock(&m_ribbon->backingStoreLock());
        m_ribbon->backingStore() = frozen;
    }
    emit m_ribbon->backingStoreUpdated();
    stop_composer();
}

bool Quil::set_background(int, const QImage &image)
{
    if (m_ribbon)
        m_ribbon->setBackground(image);
    return true;
}

} // namespace tcv::viewmodels
