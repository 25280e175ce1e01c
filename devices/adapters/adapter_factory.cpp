#include "devices/adapters/adapter_factory.h"

#include "devices/adapters/feedback_adapters.h"
#include "devices/adapters/keypad_adapters.h"
#include "devices/catalogue/model_info.h"

namespace tcv {

std::shared_ptr<DeviceAdapter> make_device_adapter(const std::string &deviceId, const std::string &model)
{
    // Keys without displays decide first, whatever the model's name.
    if (hw::model_info(model).flags & hw::model_flag::NoKeyDisplays)
        return std::make_shared<TCVFeedbackMgrAdapter>(deviceId, model);
    if (model == "TAMBERLO" || model == "TAMBERLO1G" || model == "31VNS4401")
        return std::make_shared<TCVTamberloAdapter>(deviceId, model);
    if (model == "UI Tactiva" || model == "AI Tactiva")
        return std::make_shared<TCVUiTactivaAdapter>(deviceId, model);
    return std::make_shared<TCVTactivaAdapter>(deviceId, model);
}

} // namespace tcv
