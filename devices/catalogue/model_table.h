#pragma once
// The rows of the device-model catalogue; only the catalogue's lookup builds them.

#include <string>
#include <unordered_map>

#include "devices/catalogue/model_info.h"

namespace tcv::hw::detail {

std::unordered_map<std::string, ModelInfo> build_model_table();

} // namespace tcv::hw::detail
