#include "devices/adapters/feedback_adapters.h"

TCVFeedbackMgrAdapter::TCVFeedbackMgrAdapter(const std::string &deviceId, const std::string &model)
    : TCVCommLayerAdapter(deviceId, model)
{
}

TCVUiTactivaAdapter::TCVUiTactivaAdapter(const std::string &deviceId, const std::string &model)
    : TCVCommLayerAdapter(deviceId, model)
{
}
