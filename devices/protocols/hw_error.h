#pragma once
// Result codes of every operation that talks to a unit, and their log texts.

#include <cstdint>
#include <string>

namespace tcv::hw {

using error_t = std::int32_t;

inline constexpr error_t ERR_SUCCESS = 0;
inline constexpr error_t ERR_FAILED = -1;
inline constexpr error_t ERR_TIMED_OUT = -2;
inline constexpr error_t ERR_DISCONNECTED = -3;
inline constexpr error_t ERR_NOT_OPEN = -4;
inline constexpr error_t ERR_NOT_SUPPORTED = -7;
inline constexpr error_t ERR_WATCHDOG_TIMED_OUT = -9;
inline constexpr error_t ERR_SCAVENGER_TIMED_OUT = -10;
inline constexpr error_t ERR_TOO_MANY_CONNECTED = -11;

// "SUCCESS", "FAILED", ... for the known codes; "ERROR" followed by the number for any other
// ("ERROR-5", "ERROR3").
std::string error_text(error_t code);

} // namespace tcv::hw
