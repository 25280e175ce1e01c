#pragma once
// The operating systems that plug-ins and their actions name.

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace tcv::dom {

enum class Platform : std::int32_t { unrecognised = -2, any = -1, mac = 0, windows = 1 };

// "mac" and "windows" read as 0 and 1; null and every other value read as -2. Never throws.
void from_json(const nlohmann::json &j, Platform &platform);
// 0 and 1 are written "mac" and "windows", every other value null.
void to_json(nlohmann::json &j, const Platform &platform);

} // namespace tcv::dom
