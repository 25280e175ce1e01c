#pragma once
// The view model of a key grid: binds the actions of the displayed page to the keys, keeps pinned
// actions alive whichever page is shown, and turns key presses and releases into action calls.
// A release reaches only the action object that received the press, and only while the page of
// the press is still shown. GUI thread only.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "core/engine/viewmodels/controller.h"
#include "devices/hw/image_job.h"

class CKeysComposer;

namespace tcv::viewmodels {

class Keypad : public Controller {
    Q_OBJECT
public:
    Keypad(const std::string &device_id, const TCVDeviceModelsCapabilities::ControllerDescription &description,
           const tcv::dom::Device &device);
    ~Keypad() override;

    void set_display_options(int options, int width, int height, int device_width, int device_height) override;
    int kind() const override { return tcv::Controller::Keypad; }
    bool create_action(const std::string &action_identifier, const tcv::Coordinates &position,
                       std::optional<tcv::dom::Action> prepared) override;
    bool delete_action(const tcv::Address &address) override;
    bool move_action(const tcv::Address &from, const tcv::Address &to) override;
    bool load_action(const tcv::Coordinates &position) override;
    bool unload_action(const tcv::Coordinates &position) override;
    bool reload_action(const tcv::Coordinates &position) override;
    void unload_actions() override;
    void trigger_action(const tcv::Coordinates &position) override;
    void for_each_action(std::function<void(std::shared_ptr<TCVAction0>)> fn) override;
    void for_each_pinned_action(std::function<void(std::shared_ptr<TCVAction0>)> fn) override;
    std::weak_ptr<TCVAction0> find_pinned_action(const uuids::uuid &pin) override;
    bool pin_action(const tcv::Address &address) override;
    bool unpin_action(const uuids::uuid &pin) override;
    bool set_permanent_uuid(const tcv::Coordinates &position, const uuids::uuid &pin) override;
    bool clear_permanent_uuid(const uuids::uuid &pin) override;
    bool trigger_pinned_action(const uuids::uuid &pin) override;
    QPixmap pixmap(const tcv::Coordinates &position, int flags, int state) override;
    QImage key_image(const tcv::Coordinates &position, int flags) override;
    bool key_image_version(const tcv::Coordinates &position, std::uint64_t &generation,
                           std::uint64_t &version) override;
    void reload_icon(const tcv::Coordinates &position, int flags) override;
    void reload_icons(int flags) override;
    void switch_profile(const tcv::dom::Profile *page, int flags) override;
    bool dispatch_state(const tcv::hw::ctrlState_t &state, tcv::SessionState sessionState) override;
    void init() override;
    std::shared_ptr<TCVAction0> action_at(const tcv::Coordinates &position) override;
    void start_rendering() override;
    void stop_rendering() override;
    using Controller::set_background;
    bool set_background(int flags, const std::filesystem::path &path) override;
    bool set_background(int flags, const QImage &image) override;

    // The token that binds a press to the pressed action object and the displayed page; never
    // equal for two live objects shown at once on different pages in practice, and never 0 for a
    // real pair except by a one-in-2^64 accident.
    static std::uint64_t press_token(const TCVAction0 *action, const uuids::uuid &page) noexcept;

private:
    template <typename T>
    using position_map = std::unordered_map<tcv::Coordinates, T>;

    bool inside(const tcv::Coordinates &position) const noexcept;
    std::shared_ptr<TCVAction0> make_live_action(const tcv::Address &stored);
    void connect_action(const std::shared_ptr<TCVAction0> &action, const tcv::Address &stored);
    // Whether the key still shows the action made for the stored address.
    bool key_shows(const tcv::Coordinates &position, const tcv::Address &stored) const;
    bool is_pinned(const TCVAction0 *action) const;
    void unbind(const tcv::Coordinates &position, bool deleting, bool refresh);
    void prune(const tcv::Address &stored);
    void write_pin(TCVAction0 &action, const uuids::uuid &pin);
    void advance_state(TCVAction0 &action);

    // Calls into the keys composers and the claimed-keys upload, kept together in one place.
    void composer_clear_key_image(const tcv::Coordinates &position);
    void composer_set_paint_flags(const tcv::Coordinates &position, int flags);
    void composer_show_key_image(const tcv::Coordinates &position, const QImage &image, int duration_ms);
    void composer_set_key_animation(const tcv::Coordinates &position, const std::filesystem::path &path);
    void composer_set_style_override(const tcv::Coordinates &position, const tcv::TitleStyle &style);
    void composer_next_generation();
    void update_claimed_keys();

    position_map<std::shared_ptr<TCVAction0>> m_keyActions;
    position_map<std::uint64_t> m_pressTokens;
    std::unordered_map<uuids::uuid, std::shared_ptr<TCVAction0>> m_pinnedActions;

    // ----- Key images: the two keys composers and their device uploads (keypad_images.cpp) -----
public slots:
    // Hands the frames the device composer announced to the device adapter in one batch.
    void onAnimateHWIcons(std::vector<KeysComposer::AnimateIdentity> icons);

public:
    // The device image job of a key: inside the grid and without the canvas bit, the device
    // composer's render with the key's own paint flags; otherwise an empty job.
    tcv::hw::image_job_t key_render_job(const tcv::Coordinates &position, int flags) override;
    // The composers that draw the keys for the application's canvas and for the device.
    const CKeysComposer &ui_composer() const { return *m_composers.ui; }
    const CKeysComposer &device_composer() const { return *m_composers.device; }

private:
    // Owns both composers; declared last so that they stop before anything they draw from goes.
    struct Composers {
        explicit Composers(Keypad &owner);
        ~Composers();
        std::unique_ptr<CKeysComposer> ui;
        std::unique_ptr<CKeysComposer> device;
    };

    bool device_ready() const;
    std::size_t key_index(const tcv::Coordinates &position) const;
    void bind_all_keys(CKeysComposer &composer);
    void tile_background(CKeysComposer &composer, const QImage &image);

    Composers m_composers{*this};
    // ----- end of the key-image section -----
};

} // namespace tcv::viewmodels
