#pragma once
// The model core: the one object of the process that owns the long-lived model stores (plug-ins,
// profiles, resources), the action factory, the package importer and exporter, and one entry per
// device with that device's view model. The entry point creates and fills it at start-up, in a
// fixed order, then calls init; the application shell calls shutdown at the end of the run.
//
// Everything here runs on the GUI thread, the core's thread; the core takes no lock of its own.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <QFuture>
#include <QObject>

#include "core/core/removed_action.h"
#include "core/core/trigger_input.h"
#include "core/dom/address.h"
#include "core/dom/controller_kind.h"
#include "core/util/uuid.h"

class TCVAction0;

namespace tcv {
class DeviceAdapter;
class CoreActionHost;
namespace plugins {
class Storage;
}
namespace profiles {
class Storage;
}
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
}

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

    // ---- Device entries ----

    // Builds the view models of all stored devices except the virtual device of AI clients, then
    // emits devices_changed once.
    void make_device_viewmodels();
    // Builds the device's view model and adds its entry; an id that has an entry keeps it.
    void make_device_viewmodel(const std::string &device_id);
    // The identifier text of an empty hardware device record; the id of the placeholder device.
    static const std::string &null_device_name();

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

    std::unordered_map<std::string, std::shared_ptr<viewmodels::Device>> mDevices;
    std::unique_ptr<CoreActionHost> m_actionHost;
    // Unused resources are pruned only against a profile store that loaded: against an empty one
    // every resource file would look unused.
    bool m_profilesLoaded = false;
};

} // namespace tcv
