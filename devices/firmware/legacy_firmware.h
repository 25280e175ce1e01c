#pragma once
// The firmware versions below which a connected unit of a model is reported as running legacy
// firmware, and the check the device manager makes against them.

#include <map>
#include <string>
#include <string_view>

#include "devices/protocols/firmware_version.h"

class TCVHWCommImp;

namespace tcv::hw {

using fw_version_t = TCVFirmwareVersion;
using legacy_versions_t = std::map<std::string, fw_version_t, std::less<>>;

// The models with a legacy threshold and their thresholds; built on first use, kept until exit.
const legacy_versions_t &legacy_firmware_versions();

// Whether `unit`, whose firmware reports `version`, runs legacy firmware: its model has a threshold
// in `table`, the unit's own parser reads the text and the unit's own comparison, keeping lettered
// versions, finds the threshold newer. A model without a threshold or an unreadable version is not
// legacy.
bool is_legacy_firmware(const legacy_versions_t &table, TCVHWCommImp &unit, const std::string &version);

} // namespace tcv::hw
