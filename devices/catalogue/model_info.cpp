#include "devices/catalogue/model_info.h"

#include "devices/catalogue/model_table.h"

namespace tcv::hw {

const TCVDeviceModelsCapabilities::ControllerDescription &default_description() noexcept
{
    static const TCVDeviceModelsCapabilities::ControllerDescription description{};
    return description;
}

const TCVDeviceModelsCapabilities::ControllerDescription &ModelInfo::group(std::int32_t kind) const noexcept
{
    for (const auto &g : groups)
        if (g.kind == kind)
            return g;
    return default_description();
}

const ModelInfo &model_info(const std::string &key)
{
    // A throwing build leaves the static unbuilt, so the next lookup tries again.
    static const auto table = detail::build_model_table();
    if (const auto it = table.find(key); it != table.end())
        return it->second;
    return table.at("31VKM4401");
}

} // namespace tcv::hw
