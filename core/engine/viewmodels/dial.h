#pragma once
// The view model of a dial controller: dials and their touch strip addressed as the cells of one
// grid. It binds the actions of the displayed page to the cells, keeps the strip image current
// through a feedback holder and turns dial and touch input into action calls. On some models a
// dial column holds several actions and a route says which one the dial drives. GUI thread only.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

#include "core/engine/viewmodels/controller.h"

class QTimer;

namespace tcv {
class Feedbacks;
}

namespace tcv::viewmodels {

class Encoder : public Controller {
    Q_OBJECT
public:
    struct RouteEntry {
        tcv::Coordinates target;
        std::uint64_t action_count = 0;
    };
    struct PressState {
        std::uint64_t token = 0;
        bool held = false;
        std::int64_t pressed_at = 0; // steady clock, nanoseconds
    };

    Encoder(const std::string &device_id, const TCVDeviceModelsCapabilities::ControllerDescription &description,
            const tcv::dom::Device &device);
    ~Encoder() override;

    void set_display_options(int options, int width, int height, int device_width, int device_height) override;
    int kind() const override { return tcv::Controller::Encoder; }
    bool create_action(const std::string &action_identifier, const tcv::Coordinates &position,
                       std::optional<tcv::dom::Action> prepared) override;
    bool delete_action(const tcv::Address &address) override;
    bool load_action(const tcv::Coordinates &position) override;
    bool unload_action(const tcv::Coordinates &position) override;
    void unload_actions() override;
    void trigger_action(const tcv::Coordinates &) override {}
    void for_each_action(std::function<void(std::shared_ptr<TCVAction0>)> fn) override;
    void for_each_pinned_action(std::function<void(std::shared_ptr<TCVAction0>)>) override {}
    std::weak_ptr<TCVAction0> find_pinned_action(const uuids::uuid &) override { return {}; }
    bool pin_action(const tcv::Address &) override { return false; }
    bool unpin_action(const uuids::uuid &) override { return false; }
    bool set_permanent_uuid(const tcv::Coordinates &, const uuids::uuid &) override { return false; }
    bool clear_permanent_uuid(const uuids::uuid &) override { return false; }
    bool trigger_pinned_action(const uuids::uuid &) override { return false; }
    QPixmap pixmap(const tcv::Coordinates &position, int flags, int state) override;
    QImage key_image(const tcv::Coordinates &, int) override { return {}; }
    bool key_image_version(const tcv::Coordinates &, std::uint64_t &, std::uint64_t &) override { return false; }
    void reload_icon(const tcv::Coordinates &position, int flags) override;
    void reload_icons(int flags) override;
    void switch_profile(const tcv::dom::Profile *page, int flags) override;
    bool dispatch_state(const tcv::hw::ctrlState_t &state, tcv::SessionState sessionState) override;
    void init() override;
    std::shared_ptr<TCVAction0> action_at(const tcv::Coordinates &position) override;
    void stop_rendering() override;
    using Controller::set_background;
    bool set_background(int flags, const std::filesystem::path &path) override;
    bool set_background(int flags, const QImage &image) override;

    // ----- routes (dial_input.cpp) -----
    std::pair<tcv::Coordinates, bool> resolve_route(const tcv::Coordinates &cell) const;
    // The next target of a routed column with its entry, or (-1, -1) and null.
    std::pair<tcv::Coordinates, RouteEntry *> next_route(const tcv::Coordinates &key);
    void switch_next_route(const tcv::Coordinates &key);
    void set_route(const tcv::Coordinates &key, const tcv::Coordinates &target);
    void sync_route();
    void update_route_indicators();
    std::uint64_t press_token(const TCVAction0 *action) const noexcept;

    // Whole-strip image refresh of the cells that show actions (dial_images.cpp).
    void reload_top_icons(int flags);

    tcv::Feedbacks *feedback_holder() const { return feedbacks.get(); }
    const std::unordered_map<tcv::Coordinates, RouteEntry> &route_table() const { return routes; }

    bool tamberlo_family = false;
    bool model_31vns4401 = false;

private:
    bool inside(const tcv::Coordinates &cell) const noexcept;
    tcv::Address cell_address(const uuids::uuid &page, const tcv::Coordinates &cell) const;
    std::shared_ptr<TCVAction0> make_action(const tcv::Address &stored);
    void connect_action(const std::shared_ptr<TCVAction0> &action, const tcv::Address &stored);
    std::shared_ptr<TCVAction0> live_at(const tcv::Coordinates &cell, const tcv::Address &stored) const;
    void place_action(const tcv::Coordinates &cell, const std::shared_ptr<TCVAction0> &action);
    void unload_cell(const tcv::Coordinates &cell, bool deleting);
    void relayout_cell(const tcv::Coordinates &cell, bool stacked);
    std::filesystem::path base_path(const TCVAction0 &action) const;
    void pause_strip();
    void resume_strip();
    void refresh_cell(const tcv::Coordinates &cell, const std::shared_ptr<TCVAction0> &action);
    void store_route(const tcv::Coordinates &key, const tcv::Coordinates &target);
    bool press_or_release(const tcv::hw::ctrlState_t &state);
    void check_held();

    std::unordered_map<tcv::Coordinates, std::shared_ptr<TCVAction0>> cell_actions;
    std::unordered_map<tcv::Coordinates, RouteEntry> routes;
    std::unordered_map<tcv::Coordinates, PressState> press_states;
    std::unique_ptr<tcv::Feedbacks> feedbacks;
    QTimer *hold_timer = nullptr;
};

} // namespace tcv::viewmodels
