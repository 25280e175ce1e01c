#include "devices/adapters/device_adapter.h"

#include <utility>

namespace tcv {

DeviceAdapter::DeviceAdapter(std::string deviceId, std::string model)
    : m_deviceId(std::move(deviceId)), m_model(std::move(model))
{
}

DeviceAdapter::~DeviceAdapter() = default;

void DeviceAdapter::addControllerKind(int kind)
{
    m_controllerKinds.insert(kind);
}

} // namespace tcv
