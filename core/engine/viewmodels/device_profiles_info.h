#pragma once
// The one preference the device view model writes: a value under [Devices, <device id>,
// TCVProfilesInfo]. The preferences store installs the writer; without one nothing is stored.

#include <functional>
#include <string>
#include <vector>

namespace tcv::viewmodels {

// Receives the group path (outermost first), the key and the value text.
using profiles_info_writer_t =
    std::function<void(const std::vector<std::string> &group, const std::string &key, const std::string &value)>;

void set_profiles_info_writer(profiles_info_writer_t writer);

// Stores the value, with "," and the index appended when the index is not negative.
void setDeviceProfilesInfo(const std::string &device_id, const std::string &key, const std::string &value, int index);

} // namespace tcv::viewmodels
