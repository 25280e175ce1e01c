#pragma once
// The model core: the one object of the process that owns the long-lived model stores (plug-ins,
// profiles, resources), the action factory, the package importer and exporter, and one entry per
// device with that device's view model. The entry point creates and fills it at start-up, in a
// fixed order, then calls init; the application shell calls shutdown at the end of the run.
//
// Everything here runs on the GUI thread, the core's thread; the core takes no lock of its own.

#include <filesystem>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <unordered_map>
#include <vector>

#include <QFuture>
#include <QImage>
#include <QPixmap>
#include <QObject>
#include <QSize>

class QIODevice;

#include "core/engine/core/removed_action.h"
#include "core/engine/core/trigger_input.h"
#include "core/engine/core/required_plugin.h"
#include "core/model/dom/action.h"
#include "core/model/dom/address.h"
#include "core/model/dom/controller_kind.h"
#include "core/base/util/uuid.h"
#include "core/engine/viewmodels/displayed_location.h"

class TCVAction0;

namespace tcv {
class DeviceAdapter;
class CoreActionHost;
namespace plugins {
class Storage;
}
namespace profiles {
class Storage;
struct Stash;
} // namespace profiles
namespace resources {
class Resources;
}
namespace actions {
class Factory;
}
namespace packaging {
class Importer;
class Exporter;
} // namespace packaging
namespace viewmodels {
class Device;
class Controller;
} // namespace viewmodels

class Core : public QObject {
    Q_OBJECT
public:
    using device_adapter_factory_t =
        std::function<std::shared_ptr<DeviceAdapter>(const std::string &device_id, const std::string &model)>;

    Core();
    ~Core() override;
    Core(const Core &) = delete;
    Core &operator=(const Core &) = delete;

    // The process-wide core. While none is published, the registered factory (if any) is asked
    // once for one; the application registers none, so the core must exist before anyone asks.
    static Core *instance();
    // Publishes the core (null withdraws it) and makes it the one that actions reach.
    static void set_instance(Core *core);
    static void set_instance_factory(std::function<Core *()> factory);

    // ---- Start-up, in this order ----

    // Loads the built-in feedback layouts into the feedback composer's shared layout cache.
    void preload_feedback_layouts();
    // Loads every plug-in folder below the folder; the flag goes unchanged to the manifest reader
    // (false for the application's own plug-ins, true for the user's).
    void load_plugins(const std::filesystem::path &folder, bool flag);
    void load_profiles(const std::filesystem::path &folder);
    void load_resources(const std::filesystem::path &folder);
    // Repairs the stored data, makes sure that one device exists and builds the device view
    // models.
    void init();

    // Stops running imports, then drops the device entries, the device records in memory and the
    // loaded plug-ins, then emits shutdown_complete. Nothing starts the core again afterwards.
    QFuture<void> shutdown();

    // ==== Device entries and view-model lifecycle ====
    // A device has a view model only while it has an entry; its record and profiles live in the
    // profile store either way. Announcements are the callers' job, as each operation documents.

    // Builds the view models of all stored devices except the virtual device of AI clients, then
    // emits devices_changed once.
    void make_device_viewmodels();
    // Builds the device's view model with one controller view model per controller kind of its
    // model and adds its entry; an id that has an entry keeps it. Emits nothing.
    void make_device_viewmodel(const std::string &device_id);
    // Creates the device with its first profile in the store and shows that profile.
    bool create_device(const std::string &device_id, const std::string &model);
    // Copies the source device's profiles to a new device and shows the copy of the profile.
    bool clone_device(const std::string &source_id, const uuids::uuid &source_umbrella, const std::string &new_id,
                      const std::string &new_model);
    // Drops the entry, then the device's profiles; false when the device has no entry or the store
    // could not delete them all (the device then gets an entry again for the profiles it kept).
    bool remove_device(const std::string &device_id);
    // Builds the view model of a device the store knows; the announcement follows on the event
    // loop.
    bool activate_device_viewmodel(const std::string &device_id);
    // Stops and drops the device's view model; its profiles stay.
    void destroy_device_viewmodel(const std::string &device_id);
    bool switch_device_profile(const std::string &device_id, const uuids::uuid &target, int argument);
    std::vector<std::string> device_ids() const;
    // Every stored device of the model, with or without an entry.
    std::vector<std::string> device_ids_of_model(const std::string &model) const;
    viewmodels::DisplayedLocation device_for_profile(const uuids::uuid &umbrella) const;
    viewmodels::DisplayedLocation displayed_location(const std::string &device_id) const;
    // The device's view model, through which the device's input reaches its actions; null when
    // the device has no entry.
    std::shared_ptr<viewmodels::Device> device_viewmodel(const std::string &device_id) const;
    // The identifier text of an empty hardware device record; the id of the placeholder device.
    static const std::string &null_device_name();
    // The identifier text of the first hardware record of the first-generation 15-key model.
    static const std::string &default_device_id();
    // ==== End of device entries ====

    // ---- Members other subsystems use ----

    std::shared_ptr<plugins::Storage> mPlugins;
    std::shared_ptr<profiles::Storage> mProfiles;
    std::shared_ptr<resources::Resources> mResources;
    std::shared_ptr<actions::Factory> mActionFactory;
    std::shared_ptr<packaging::Importer> mImporter;
    std::shared_ptr<packaging::Exporter> mExporter;
    device_adapter_factory_t mDeviceAdapterFactory; // assigned by the entry point
    // Gate of the switch to the profile of the front application; the main window clears it while
    // it is shown.
    bool smart_profiles_enabled = true;
    // Flags for the controller view models' display options, in pairs of bits: bit 0 set means the
    // high-density flag takes the value of bit 1, bit 4 set means the second display flag takes
    // the value of bit 5. 0 sets nothing.
    int mDisplayOptions = 0;

    // ==== Queries, edits and action operations over profiles, pages and actions ====
    // The queries read the profile store and never change it; a missing device, profile, page or
    // controller gives the empty result. Edits announce themselves with umbrella_changed,
    // action_changed and actions_removed. None of them refuses a read-only profile: callers that
    // must respect it ask is_umbrella_read_only or is_page_read_only first.

    using page_visitor_t = std::function<void(uuids::uuid const &, uuids::uuid const &)>;
    using action_visitor_t = std::function<void(tcv::Address const &, tcv::dom::Action const &)>;
    using live_action_predicate_t = std::function<bool(const std::shared_ptr<TCVAction0> &)>;

    // -- Profiles and pages --
    std::pair<int, int> controller_dimensions(const std::string &device_id, int kind) const;
    bool action_supports_controller(const std::string &action_id, int kind) const;
    uuids::uuid umbrella_of_page(const uuids::uuid &page) const;
    bool is_umbrella_read_only(const uuids::uuid &umbrella) const;
    std::string umbrella_name(const uuids::uuid &umbrella) const;
    std::string page_name(const uuids::uuid &page) const;
    std::string page_icon(const uuids::uuid &page) const;
    bool page_exists(const uuids::uuid &page) const;
    std::string page_path(const uuids::uuid &page) const;
    // The parent of a folder; the profile's current page when that parent is its default page.
    uuids::uuid resolve_page(const uuids::uuid &page) const;
    uuids::uuid default_page(const uuids::uuid &umbrella) const;
    uuids::uuid current_page(const uuids::uuid &umbrella) const;
    bool is_page_read_only(const uuids::uuid &page) const;
    std::string umbrella_app_identifier(const uuids::uuid &umbrella) const;
    std::string umbrella_background(const uuids::uuid &umbrella, int kind) const;
    std::string page_controller_background(const uuids::uuid &page, int kind) const;
    // Actions placed directly on the page; folders and children of containers are not counted.
    int page_action_count(const uuids::uuid &page) const;
    int page_count(const uuids::uuid &umbrella) const;
    int page_index(const uuids::uuid &umbrella, const uuids::uuid &page) const;
    int current_page_index(const uuids::uuid &umbrella) const;
    std::vector<uuids::uuid> ordered_pages(const uuids::uuid &umbrella) const;
    uuids::uuid default_page_of(const uuids::uuid &page) const;
    bool is_on_default_page(const std::string &device_id) const;
    // Each page of the ordered list with nil, then its folders pre-order with their parent.
    void for_each_profile_in_umbrella(const uuids::uuid &umbrella, const page_visitor_t &visitor) const;
    std::vector<uuids::uuid> umbrellas_installed_by_plugin(const std::string &plugin_uuid, bool read_only) const;
    // An empty device id searches every device.
    uuids::uuid find_umbrella_from_plugin(const std::string &plugin_uuid, const std::string &preconfigured_name,
                                          const std::string &device_id) const;
    // The plug-ins the profile's actions need that are absent or older than required.
    std::vector<profiles::RequiredPlugin> missing_plugins(const uuids::uuid &umbrella) const;
    std::vector<profiles::RequiredPlugin> missing_plugins_for_stash(const profiles::Stash &stash) const;
    // Queues the switch on the core's event loop; true when it was queued.
    bool switch_to_profile(const std::string &device_id, const uuids::uuid &page, int argument);
    bool switch_to_application_profile(const std::string &app_identifier);

    // -- Editing profiles and pages --
    // The profile edits answer whether the store kept the change on disk; the background setters
    // then redisplay the device's shown page.
    bool set_umbrella_name(const uuids::uuid &umbrella, const std::string &name);
    bool set_umbrella_smart_profile_process(const uuids::uuid &umbrella, const std::string &app_identifier);
    bool set_umbrella_background(const uuids::uuid &umbrella, tcv::Controller::Value kind,
                                 const std::string &image);
    bool set_page_controller_background(const uuids::uuid &page, tcv::Controller kind, const std::string &image);
    uuids::uuid add_page(const std::string &device_id, const uuids::uuid &umbrella, int position);
    uuids::uuid clone_page(const std::string &device_id, int index);
    uuids::uuid restore_page(const std::shared_ptr<profiles::Stash> &stash, const uuids::uuid &umbrella,
                             int position);
    bool delete_page(const std::string &device_id, int index);
    bool delete_umbrella(const uuids::uuid &umbrella, bool skip_reporting);
    bool restore_backup(const std::filesystem::path &backup);

    // -- Actions --
    tcv::Address address_of(const std::string &device_id, int kind, const tcv::Coordinates &at) const;
    bool has_action(const tcv::Address &address) const;
    std::weak_ptr<TCVAction0> action_at(const tcv::Address &address) const;
    // A live action at the coordinates that is shown there from another stored address.
    bool is_mapped_action(const tcv::Address &address) const;
    std::weak_ptr<TCVAction0> find_action(const live_action_predicate_t &predicate) const;
    std::string stored_action_id(const tcv::Address &address) const;
    std::optional<tcv::dom::Action> stored_action(const tcv::Address &address) const;
    int existing_action_count() const;
    void for_all_existing_actions(const action_visitor_t &visitor) const;
    void for_each_action_in_profile(const uuids::uuid &page, const action_visitor_t &visitor) const;
    // Controller kind and action id of the first action of a single-action file; 0 and "" if none.
    std::pair<int, std::string> peek_action_file(const std::filesystem::path &file) const;
    bool create_action(const std::string &action_id, const tcv::Address &address,
                       std::optional<tcv::dom::Action> prepared);
    bool delete_action(const tcv::Address &address, bool skip_reporting);
    bool move_action(const tcv::Address &from, const tcv::Address &to);
    bool restore_action(const std::shared_ptr<profiles::Stash> &stash, const tcv::Address &address, bool pin);
    std::optional<tcv::dom::Action> extract_action(const tcv::Address &address,
                                                   const std::shared_ptr<profiles::Stash> &stash);
    // A new action object placed nowhere (a child of a container action).
    std::shared_ptr<TCVAction0> make_action(const std::string &action_id, bool in_multi_action);
    bool set_action_next_state(const tcv::Address &address);
    QPixmap action_pixmap(const tcv::Address &address, int flags, int state) const;
    QImage action_image(const tcv::Address &address, int flags) const;
    bool action_image_version(const tcv::Address &address, std::uint64_t &generation, std::uint64_t &version) const;
    bool reload_key_images(const std::string &device_id);
    // Registers the saved (or built-in) default title styles and re-applies them to live actions
    // whose state has no title style of its own.
    void update_actions_default_title_style();

    // -- Action and feedback images --
    // The picture is prepared, stored in the Images folder of the action's page and handed to the
    // action, which then stores its settings. A picture that cannot be read or stored is refused
    // and the action keeps its image. An animated icon shows its first frame at once and is
    // replaced in place by the animation once converted off the GUI thread.
    bool set_custom_icon(std::shared_ptr<TCVAction0> action, int state, const std::filesystem::path &file);
    // The picture as an image the application generated (a second state derived from the first
    // state replaces it).
    bool set_action_image(std::shared_ptr<TCVAction0> action, int state, const std::filesystem::path &file);
    void reset_action_image(std::shared_ptr<TCVAction0> action, int state);
    bool set_feedback_background(std::shared_ptr<TCVAction0> action, QIODevice *image, const QSize &size);
    bool set_feedback_icon(std::shared_ptr<TCVAction0> action, QIODevice *image, const QSize &size);
    void reset_feedback_background(std::shared_ptr<TCVAction0> action);
    void reset_feedback_icon(std::shared_ptr<TCVAction0> action);
    // ==== End of queries, edits and action operations ====

signals:
    void shutdown_complete();
    void devices_changed();
    void device_visibility_changed(std::string deviceID, bool isVisible);
    void umbrella_changed(std::string deviceID);
    void displayed_profile_changed(std::string deviceID);
    void profile_changed(uuids::uuid profileUUID);
    void icon_changed(tcv::Address address, int type);
    void all_icons_changed(std::string deviceID, int type);
    void action_changed(tcv::Address address);
    void actions_removed(std::vector<tcv::actions::RemovedAction> actions);
    void action_triggered(std::shared_ptr<TCVAction0> action, tcv::Controller controller, tcv::TriggerInput input);

private:
    friend class CoreActionHost;

    void make_packaging();
    void relay_imports();
    QFuture<void> stop_imports();
    void create_placeholder_device();
    // Stores a prepared picture for the action's page; empty when the page has no folder. The
    // picture's temporary folder is removed either way.
    std::filesystem::path store_action_picture(const TCVAction0 &action, const std::filesystem::path &file);
    // Keeps the second state of a two-state action in step with a new first-state image, unless
    // the second state shows the user's own image.
    void derive_second_state_image(TCVAction0 &action);
    // Stores the still, then converts the animation off the GUI thread and swaps it in.
    bool set_animated_icon(const std::shared_ptr<TCVAction0> &action, int state, const std::filesystem::path &file);
    using action_image_setter_t = bool (TCVAction0::*)(const std::filesystem::path &);
    // The picture fitted into the size, stored and given to the setter; then the settings.
    bool set_feedback_picture(const std::shared_ptr<TCVAction0> &action, QIODevice *image, const QSize &size,
                              action_image_setter_t setter);
    void reset_feedback_picture(const std::shared_ptr<TCVAction0> &action, action_image_setter_t setter);

    // Stops the entry's actions, unloads them from its controllers and stops relaying its signals.
    // Every way an entry goes away runs this: a view model held elsewhere may outlive the entry,
    // and its actions must not run on.
    void release_device_entry(viewmodels::Device &device);
    // Takes the device's entry out and releases it; false when it has none. Announces nothing.
    bool drop_device_entry(const std::string &device_id);
    // The same for every entry.
    void drop_device_entries();
    // Shows the device's displayed page again, when the device has an entry.
    void redisplay_device(const std::string &device_id);

    // Device entry look-ups for the operations above; null when there is none.
    viewmodels::Device *device_entry(const std::string &device_id) const;
    viewmodels::Controller *controller_entry(const std::string &device_id, int kind) const;
    // Runs the switch that switch_to_profile queued.
    void run_queued_switch(const std::string &device_id, const uuids::uuid &page, int argument);

    std::unordered_map<std::string, std::shared_ptr<viewmodels::Device>> mDevices;
    std::unique_ptr<CoreActionHost> m_actionHost;
    // Unused resources are pruned only against a profile store that loaded every profile and
    // page: against one that misses some, the resources only they use would look unused.
    bool m_profilesLoaded = false;
};

} // namespace tcv
