#pragma once
// The base of every device adapter: a QObject that implements the adapter interface and supplies
// what all adapters share. An adapter does not own the device's unit; every operation looks the
// unit up again, so calls made while the device is detached are dropped.

#include <QObject>

#include "devices/adapters/device_adapter.h"

class TCVCommLayerAdapter : public QObject, public tcv::DeviceAdapter {
    Q_OBJECT
    Q_INTERFACES(tcv::DeviceAdapter)

public:
    // True exactly when the device has a usable unit.
    bool isOpen() override;
    // Hands the saver over to the device's unit; nothing happens without one.
    void setScreensaver(tcv::screensaver::Impl *saver) override;

protected:
    TCVCommLayerAdapter(const std::string &deviceId, const std::string &model);
};
