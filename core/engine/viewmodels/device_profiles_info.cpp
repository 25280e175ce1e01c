#include "core/engine/viewmodels/device_profiles_info.h"

#include <utility>

namespace tcv::viewmodels {

namespace {

profiles_info_writer_t &writer()
{
    static profiles_info_writer_t instance;
    return instance;
}

} // namespace

void set_profiles_info_writer(profiles_info_writer_t w)
{
    writer() = std::move(w);
}

void setDeviceProfilesInfo(const std::string &device_id, const std::string &key, const std::string &value, int index)
{
    if (!writer())
        return;
    const std::string text = index < 0 ? value : value + "," + std::to_string(index);
    writer()({"Devices", device_id, "TCVProfilesInfo"}, key, text);
}

} // namespace tcv::viewmodels
