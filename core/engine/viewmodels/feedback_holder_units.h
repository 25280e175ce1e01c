#pragma once
// What the feedback holders need to know about a device's unit: whether it is reached through a
// network dock, which slows down how often the holders may send image parts to it. The device
// manager installs the query when it starts; until then every unit counts as unknown.

#include <functional>
#include <string>

#include "devices/hw/device.h"

namespace tcv {

// The identity record of the unit known by the device id; a record of kind 0 when unknown.
using UnitInfoQuery = std::function<hw::device(const std::string &deviceId)>;

void setFeedbackUnitInfoQuery(UnitInfoQuery query);

// Whether the unit is known and its parent identifier (set for units behind a network dock) is
// present and not empty.
bool isUnitBehindDock(const std::string &deviceId);

} // namespace tcv
