#pragma once
// The firmware versions below which a connected unit of a model is reported as running legacy
// firmware, and the check the device manager makes against them.

#include <map>
#include <string>
#include <string_view>

#include "devices/firmware/firmware_version.h"

namespace tcv::hw {

using legacy_versions_t = std::map<std::string, fw_version_t, std::less<>>;

// The models with a legacy threshold and their thresholds; built on first use, kept until exit.
const legacy_versions_t &legacy_firmware_versions();

// Whether a unit of `model` whose firmware reports `version` runs legacy firmware: the model has a
// threshold in `table`, the text parses as a version and the threshold is newer than it (with
// lettered versions never legacy). A model without a threshold or an unreadable version is not.
bool is_legacy_firmware(const legacy_versions_t &table, std::string_view model, std::string_view version);

} // namespace tcv::hw
