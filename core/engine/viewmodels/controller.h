#pragma once
// The base of the controller view models: one page of a device's displayed profile bound to one
// controller of the device (key grid, dials, touch panels). It keeps the shared services and the
// live actions of the bound page, and declares what the model core, the device view model and
// the user interface ask of every kind. GUI thread only; no lock.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QObject>
#include <QPixmap>

#include "core/engine/core/live_action_pool.h"
#include "core/engine/core/removed_action.h"
#include "core/engine/core/trigger_input.h"
#include "core/model/dom/action.h"
#include "core/model/dom/address.h"
#include "core/engine/viewmodels/session_state.h"
#include "devices/hw/ctrl_state.h"
#include "devices/hw/image_job.h"

class TCVAction0;

namespace TCVDeviceModelsCapabilities {
struct ControllerDescription;
}
namespace tcv {
class DeviceAdapter;
namespace dom {
struct Device;
struct Profile;
} // namespace dom
namespace plugins {
class Storage;
}
namespace profiles {
class Storage;
}
namespace actions {
class Factory;
}
} // namespace tcv

namespace tcv::viewmodels {

// Bits of the refresh flags that image operations and the icon signals carry.
namespace refresh {
inline constexpr int canvas = 0x1;
inline constexpr int device = 0x10;
inline constexpr int both = canvas | device;
inline constexpr int keep_binding = 0x20000; // render again without handing the action over again
} // namespace refresh

class Controller : public QObject {
    Q_OBJECT
public:
    Controller(const std::string &device_id, const TCVDeviceModelsCapabilities::ControllerDescription &description,
               const tcv::dom::Device &device);
    ~Controller() override;
    Controller(const Controller &) = delete;
    Controller &operator=(const Controller &) = delete;

    void setup(std::shared_ptr<tcv::plugins::Storage> plugins, std::shared_ptr<tcv::profiles::Storage> profiles,
               std::shared_ptr<tcv::actions::Factory> factory, std::shared_ptr<tcv::DeviceAdapter> adapter);
    // Writes the live action of a stored address back into the profile store.
    void save_action(const tcv::Address &address);

    virtual void set_display_options(int options, int width, int height, int device_width, int device_height);
    virtual int kind() const = 0;
    virtual bool create_action(const std::string &action_identifier, const tcv::Coordinates &position,
                               std::optional<tcv::dom::Action> prepared);
    virtual bool delete_action(const tcv::Address &address);
    virtual bool move_action(const tcv::Address &from, const tcv::Address &to);
    virtual bool load_action(const tcv::Coordinates &position) = 0;
    virtual bool unload_action(const tcv::Coordinates &position) = 0;
    virtual bool reload_action(const tcv::Coordinates &position);
    virtual void unload_actions() = 0;
    virtual void trigger_action(const tcv::Coordinates &position) = 0;
    virtual void for_each_action(std::function<void(std::shared_ptr<TCVAction0>)> fn) = 0;
    virtual void for_each_pinned_action(std::function<void(std::shared_ptr<TCVAction0>)> fn) = 0;
    virtual void on_peer_action_triggered(std::shared_ptr<TCVAction0> source, const tcv::hw::ctrlState_t &state,
                                          tcv::SessionState sessionState);
    virtual std::weak_ptr<TCVAction0> find_pinned_action(const uuids::uuid &pin) = 0;
    virtual bool pin_action(const tcv::Address &address) = 0;
    virtual bool unpin_action(const uuids::uuid &pin) = 0;
    virtual bool set_permanent_uuid(const tcv::Coordinates &position, const uuids::uuid &pin) = 0;
    virtual bool clear_permanent_uuid(const uuids::uuid &pin) = 0;
    virtual bool trigger_pinned_action(const uuids::uuid &pin) = 0;
    virtual QPixmap pixmap(const tcv::Coordinates &position, int flags, int state) = 0;
    // The device image job of a position; kinds without key images answer with an empty job.
    virtual tcv::hw::image_job_t key_render_job(const tcv::Coordinates &, int) { return {}; }
    virtual QImage key_image(const tcv::Coordinates &position, int flags) = 0;
    virtual bool key_image_version(const tcv::Coordinates &position, std::uint64_t &generation,
                                   std::uint64_t &version) = 0;
    virtual void reload_icon(const tcv::Coordinates &position, int flags) = 0;
    virtual void reload_icons(int flags) = 0;
    virtual void switch_profile(const tcv::dom::Profile *page, int flags) = 0;
    virtual bool dispatch_state(const tcv::hw::ctrlState_t &state, tcv::SessionState sessionState) = 0;
    virtual void init() = 0;
    virtual std::shared_ptr<TCVAction0> action_at(const tcv::Coordinates &position) = 0;
    virtual void start_rendering() {}
    virtual void stop_rendering() {}
    virtual bool reload_background(int flags);
    virtual bool set_background(int flags, const std::filesystem::path &path);
    virtual bool set_background(int flags, const QImage &image) = 0;

    const TCVDeviceModelsCapabilities::ControllerDescription *description;
    int columns;
    int rows;
    std::string model;
    std::string device_uuid;
    tcv::Address address;
    std::function<tcv::Address(const tcv::Address &)> address_mapping;
    std::shared_ptr<tcv::plugins::Storage> plugins;
    std::shared_ptr<tcv::profiles::Storage> profiles;
    std::shared_ptr<tcv::actions::Factory> actions_factory;
    std::shared_ptr<tcv::DeviceAdapter> adapter;
    DataPool live_actions;
    bool ui_high_density = true;
    bool device_flag = false;

signals:
    void icon_changed(tcv::Address address, int type);
    void all_icons_changed(std::string deviceID, int type);
    void action_triggered(std::shared_ptr<TCVAction0> action, tcv::Controller controller, tcv::TriggerInput input);
    void nested_actions_removed(std::vector<tcv::actions::RemovedAction> actions);
    void notify_peers_action_triggered(std::shared_ptr<TCVAction0> source, tcv::hw::ctrlState_t state,
                                       tcv::SessionState sessionState);

protected:
    // The page's uuid folded to 64 bits (its two halves, big-endian, exclusive-or'ed): the page part
    // of every kind's press token.
    static std::uint64_t page_hash(const uuids::uuid &page) noexcept;

    // The address of a position of the bound page on this controller.
    tcv::Address position_address(const tcv::Coordinates &position) const;
    // Row-major position of a grid index.
    tcv::Coordinates position_of(int index) const { return {index % columns, index / columns}; }
};

} // namespace tcv::viewmodels
