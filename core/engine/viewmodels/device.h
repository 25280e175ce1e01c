#pragma once
// The view model of one device: which page of which profile the device shows, one controller
// view model per controller kind, and the routing of the device's input events. It is the single
// place where the device's page or profile changes. GUI thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "core/engine/core/removed_action.h"
#include "core/engine/core/trigger_input.h"
#include "core/model/dom/address.h"
#include "core/engine/viewmodels/displayed_location.h"
#include "core/engine/viewmodels/session_state.h"
#include "devices/hw/ctrl_state.h"

class TCVAction0;

namespace tcv {
class DeviceAdapter;
namespace dom {
struct Device;
struct Profile;
struct Umbrella;
} // namespace dom
namespace profiles {
class Storage;
struct Stash;
} // namespace profiles
} // namespace tcv

namespace tcv::viewmodels {

class Controller;

// Bits of the flags of a switch.
namespace switch_flag {
inline constexpr int temporary = 0x8000;
inline constexpr int hint_mask = 0xfff; // direction hint handed to the controller view models
inline constexpr int next = 1;
inline constexpr int previous = 2;
} // namespace switch_flag

class Device : public QObject {
    Q_OBJECT
public:
    Device(const tcv::dom::Device &device, std::shared_ptr<tcv::profiles::Storage> profiles,
           std::shared_ptr<tcv::DeviceAdapter> adapter);
    ~Device() override;
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    bool add_controller(std::shared_ptr<Controller> controller);

    // Shows a profile's current page, or a page or folder. Bit 15 of the flags asks for a
    // temporary switch (a nil target ends it); the low 12 bits go to the controller view models.
    bool switch_to_profile(const uuids::uuid &target, int flags);
    // Shows the page at the position of the ordered page list of the displayed profile.
    bool switch_to_page(int index, int flags);
    // Routes one input event of the device; whether it was consumed.
    bool dispatch_state(const tcv::hw::ctrlState_t &state, int sessionState);

    uuids::uuid displayed_umbrella() const;
    DisplayedLocation displayedLocation() const;
    int page_count() const;
    uuids::uuid find_profile_for_application(const std::string &app) const;
    std::shared_ptr<TCVAction0> find_action(std::function<bool(std::shared_ptr<TCVAction0>)> predicate) const;
    void for_each_action(std::function<void(std::shared_ptr<TCVAction0>)> fn) const;
    void for_each_pinned_action(std::function<void(std::shared_ptr<TCVAction0>)> fn) const;
    void stop_actions();

    // ---- Page editing and page-navigation keys (device_pages.cpp) ----
    // Positions count from 0 in the profile's ordered page list. Each edit keeps the automatic
    // page-navigation keys in order and shows the displayed page again so the controllers reload.
    uuids::uuid add_page(const uuids::uuid &umbrella, size_t position);
    uuids::uuid clone_page(size_t position);
    bool move_page(size_t from, size_t to);
    // Removes a page of the displayed profile, or the whole profile when it has one page.
    bool remove_page(size_t position);
    uuids::uuid clone_umbrella(const uuids::uuid &umbrella);
    uuids::uuid restore_page(const std::shared_ptr<tcv::profiles::Stash> &stash, const uuids::uuid &umbrella,
                             size_t position);
    bool restore_action(const std::shared_ptr<tcv::profiles::Stash> &stash, const tcv::Address &address, bool pin);
    bool add_or_remove_page_navigation(const uuids::uuid &umbrella);
    bool update_displayed_page_navigation();
    // ---- end of page editing ----

    std::string model;
    std::string device_id;
    std::shared_ptr<tcv::DeviceAdapter> adapter;
    std::shared_ptr<tcv::profiles::Storage> profiles;
    uuids::uuid displayed_page;
    std::map<tcv::Controller, std::shared_ptr<Controller>> controllers;
    uuids::uuid return_page;
    uuids::uuid temporary_umbrella;
    bool in_temporary_profile = false;

signals:
    void icon_changed(tcv::Address address, int type);
    void all_icons_changed(std::string deviceID, int type);
    void displayed_profile_changed(std::string deviceID);
    void action_triggered(std::shared_ptr<TCVAction0> action, tcv::Controller controller, tcv::TriggerInput input);
    void nested_actions_removed(std::vector<tcv::actions::RemovedAction> actions);

private slots:
    void on_peer_action_triggered(std::shared_ptr<TCVAction0> source, tcv::hw::ctrlState_t state,
                                  tcv::SessionState sessionState);

private:
    struct Resolved {
        const tcv::dom::Profile *page = nullptr;     // the page or folder to show
        const tcv::dom::Profile *top_page = nullptr; // the top-level page that holds it
        const tcv::dom::Umbrella *umbrella = nullptr;
    };
    Resolved resolve(const uuids::uuid &target) const;
    // The profile, among all devices' or this device's, whose pages hold the displayed page, and
    // the position of the top-level page that holds it (-1 when it is not listed).
    const tcv::dom::Umbrella *displayed_profile(bool own_device_only, int *position = nullptr) const;
    bool page_event(std::int32_t command, std::int32_t target, int sessionState);

    // ---- Page editing helpers (device_pages.cpp) ----
    static bool has_page_navigation(const tcv::profiles::Storage &store, const uuids::uuid &page, bool previous);
    void add_page_navigation_action(const uuids::uuid &page, bool previous);
    // add_or_remove_page_navigation, only on models whose pages keep navigation keys.
    void refresh_page_navigation(const uuids::uuid &umbrella);
    bool reshow_displayed_page();
    // ---- end of page editing helpers ----
};

} // namespace tcv::viewmodels
