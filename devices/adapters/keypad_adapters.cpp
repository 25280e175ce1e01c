#include "devices/adapters/keypad_adapters.h"

TCVTactivaAdapter::TCVTactivaAdapter(const std::string &deviceId, const std::string &model)
    : TCVCommLayerAdapter(deviceId, model)
{
}

TCVTamberloAdapter::TCVTamberloAdapter(const std::string &deviceId, const std::string &model)
    : TCVCommLayerAdapter(deviceId, model)
{
}
