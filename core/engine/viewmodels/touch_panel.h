#pragma once
// The view models of the touch-panel controllers. Their sensor buttons always run the built-in
// page and profile actions made once at init, whatever page is shown; only the Quil's info bar
// shows an action of the displayed page (through the address mapping), and it takes no input.
// GUI thread only.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QColor>

#include "core/engine/viewmodels/controller.h"

namespace tcv {
class Ribbon;
}

namespace tcv::viewmodels {

// What both panels share: the sensor-button actions and their press-and-release handling.
class TouchPanel : public Controller {
    Q_OBJECT
public:
    using Controller::Controller;
    ~TouchPanel() override;

    void trigger_action(const tcv::Coordinates &) override {}
    void for_each_pinned_action(std::function<void(std::shared_ptr<TCVAction0>)>) override {}
    std::weak_ptr<TCVAction0> find_pinned_action(const uuids::uuid &) override { return {}; }
    bool pin_action(const tcv::Address &) override { return false; }
    bool unpin_action(const uuids::uuid &) override { return false; }
    bool set_permanent_uuid(const tcv::Coordinates &, const uuids::uuid &) override { return false; }
    bool clear_permanent_uuid(const uuids::uuid &) override { return false; }
    bool trigger_pinned_action(const uuids::uuid &) override { return false; }
    QImage key_image(const tcv::Coordinates &, int) override { return {}; }
    bool key_image_version(const tcv::Coordinates &, std::uint64_t &, std::uint64_t &) override { return false; }
    bool dispatch_state(const tcv::hw::ctrlState_t &state, tcv::SessionState sessionState) override;
    void init() override;
    std::shared_ptr<TCVAction0> action_at(const tcv::Coordinates &position) override;

    // Equal for the same action object on the same page, different otherwise.
    static std::uint64_t press_token(const TCVAction0 *action, const uuids::uuid &page) noexcept;

protected:
    struct Sensor {
        int index;
        tcv::Coordinates position;
        const char *identifier;
    };
    virtual std::vector<Sensor> sensors() const = 0;
    // Called after a press reached an action (`down` is its key-down result, false when it did
    // not run) and after a release whose token matched.
    virtual void on_sensor_pressed(int, bool) {}
    virtual void on_sensor_released(int) {}

    std::unordered_map<tcv::Coordinates, std::shared_ptr<TCVAction0>> m_actions;
    std::unordered_map<tcv::Coordinates, std::uint64_t> m_pressTokens;
};

class Quil : public TouchPanel {
    Q_OBJECT
public:
    // The light behind a sensor button; key number index + 8 on the device.
    class SensorLight {
    public:
        SensorLight(int index, tcv::DeviceAdapter *adapter, const QColor &released, const QColor &pressed);
        void set_colors(const QColor &released, const QColor &pressed);
        void reset_colors();
        // Takes the pressed flag and sends the matching colour when it changed.
        void set_pressed(bool pressed);
        // Sends the colour of the current pressed flag.
        void send_current() const;

        int index;
        tcv::DeviceAdapter *adapter;
        bool pressed = false;
        QColor released_color;
        QColor pressed_color;
        QColor default_released_color;
        QColor default_pressed_color;

    private:
        void send(const QColor &color) const;
    };

    static constexpr int info_bar_width = 232;
    static constexpr int info_bar_height = 50;

    Quil(const std::string &device_id, const TCVDeviceModelsCapabilities::ControllerDescription &description,
         const tcv::dom::Device &device);
    ~Quil() override;

    void set_display_options(int options, int width, int height, int device_width, int device_height) override;
    int kind() const override { return tcv::Controller::Quil; }
    bool create_action(const std::string &action_identifier, const tcv::Coordinates &position,
                       std::optional<tcv::dom::Action> prepared) override;
    bool delete_action(const tcv::Address &address) override;
    bool load_action(const tcv::Coordinates &position) override;
    bool unload_action(const tcv::Coordinates &position) override;
    void unload_actions() override;
    void for_each_action(std::function<void(std::shared_ptr<TCVAction0>)> fn) override;
    QPixmap pixmap(const tcv::Coordinates &position, int flags, int state) override;
    void reload_icon(const tcv::Coordinates &position, int flags) override;
    void reload_icons(int flags) override;
    void switch_profile(const tcv::dom::Profile *page, int flags) override;
    void init() override;
    void stop_rendering() override;
    using Controller::set_background;
    bool set_background(int flags, const QImage &image) override;

    void update_sensor_colors();
    void show_info_bar_layout(const tcv::Address &address);

    tcv::Ribbon *ribbon() const { return m_ribbon.get(); }
    const SensorLight *light(int index) const;

protected:
    std::vector<Sensor> sensors() const override;
    void on_sensor_pressed(int index, bool down) override;
    void on_sensor_released(int index) override;

private:
    void connect_info_bar_action(const std::shared_ptr<TCVAction0> &action, const tcv::Address &stored);
    bool info_bar_shows(const tcv::Address &stored) const;
    // Steps shared by reload_icon and reload_icons: lights, then the panel image to the device.
    void refresh_device();
    QImage ribbon_image() const;
    void stop_composer();
    void start_latency_timer();

    std::unique_ptr<tcv::Ribbon> m_ribbon;
    std::unique_ptr<SensorLight> m_lights[2];
};

class Bessa : public TouchPanel {
    Q_OBJECT
public:
    using TouchPanel::TouchPanel;

    int kind() const override { return tcv::Controller::Bessa; }
    bool create_action(const std::string &, const tcv::Coordinates &, std::optional<tcv::dom::Action>) override
    {
        return false;
    }
    bool delete_action(const tcv::Address &) override { return false; }
    bool load_action(const tcv::Coordinates &) override { return false; }
    bool unload_action(const tcv::Coordinates &) override { return false; }
    void unload_actions() override {}
    void for_each_action(std::function<void(std::shared_ptr<TCVAction0>)>) override {}
    QPixmap pixmap(const tcv::Coordinates &, int, int) override { return {}; }
    void reload_icon(const tcv::Coordinates &, int) override {}
    void reload_icons(int) override {}
    void switch_profile(const tcv::dom::Profile *page, int flags) override;
    using Controller::set_background;
    bool set_background(int, const QImage &) override { return false; }

protected:
    std::vector<Sensor> sensors() const override;
};

} // namespace tcv::viewmodels
