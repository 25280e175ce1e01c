#pragma once
// Application-wide events that no single object owns (a plug-in that an action needs is missing,
// a virtual device is needed) and the one notifier that publishes them to the main window.

#include <string>
#include <variant>

#include <QMetaType>
#include <QObject>

namespace TCVCoreEvent {

// An action needs a plug-in that is not installed.
struct PluginMissing {
    std::string uuid;
    std::string version;
    std::string name;
};

// A plug-in asked to show one of its own profiles on a device that does not have it yet.
struct PluginOwnedProfileMissingOnDevice {
    std::string plugin_uuid;
    std::string profile_name;
    std::string device_id;
};

// The on-screen device was asked for and none exists.
struct NoAvailableVirtualTactiva {};

// Receivers switch on the index, so the alternatives keep this order.
using Event = std::variant<PluginMissing, PluginOwnedProfileMissingOnDevice, NoAvailableVirtualTactiva>;

} // namespace TCVCoreEvent

Q_DECLARE_METATYPE(TCVCoreEvent::Event)

class TCVCoreNotifier : public QObject {
    Q_OBJECT
public:
    // Made on first use and kept until exit; used on the GUI thread.
    static TCVCoreNotifier &instance();

    void publish(const TCVCoreEvent::Event &event) { emit published(event); }

signals:
    void published(const TCVCoreEvent::Event &event);

private:
    TCVCoreNotifier();
};
