#include "devices/adapters/comm_layer_adapter.h"

TCVCommLayerAdapter::TCVCommLayerAdapter(const std::string &deviceId, const std::string &model)
    : QObject(nullptr), tcv::DeviceAdapter(deviceId, model)
{
}

// The units live in the device manager. Until it keeps units, no device has one: the device is
// not open and the saver is not taken over.
bool TCVCommLayerAdapter::isOpen()
{
    return false;
}

void TCVCommLayerAdapter::setScreensaver(tcv::screensaver::Impl *)
{
}
