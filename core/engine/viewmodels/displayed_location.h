#pragma once
// Where a device view model stands: the device's model key and id, the profile that holds the
// displayed page, and that page or folder.

#include <string>

#include "core/base/util/uuid.h"

namespace tcv::viewmodels {

struct DisplayedLocation {
    std::string model;
    std::string device_id;
    uuids::uuid umbrella;
    uuids::uuid page;
};

} // namespace tcv::viewmodels
