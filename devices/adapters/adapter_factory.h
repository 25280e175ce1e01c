#pragma once
// Makes the adapter through which a device's view model reaches the device. The model core holds
// this function and calls it once for every device view model it creates.

#include <memory>
#include <string>

#include "devices/adapters/device_adapter.h"

namespace tcv {

// Always returns an adapter; the model key chooses its class. Keys compare as exact text.
std::shared_ptr<DeviceAdapter> make_device_adapter(const std::string &deviceId, const std::string &model);

} // namespace tcv
