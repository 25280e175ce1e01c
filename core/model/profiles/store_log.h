#pragma once
// Log helpers shared by the profile store's source files: every record goes to the module
// "Profiles", printf-style messages as the store has always written them.

#include <string>

#include "core/base/logging/logging.h"
#include "core/base/util/uuid.h"

namespace tcv::profiles::store_log {

inline constexpr const char module_name[] = "Profiles";

template <typename... Args>
void log_printf(int level, const char *function, const char *format, const Args &...args)
{
    logging::log(level, module_name, function, logging::msg_type::text, "{}",
                 logging::string_printf(format, args...));
}

template <typename... Args>
void warn(const char *function, const char *format, const Args &...args)
{
    log_printf(1, function, format, args...);
}

// For failures that lose data or leave it at risk (a manifest not written, a folder not put back).
template <typename... Args>
void error(const char *function, const char *format, const Args &...args)
{
    log_printf(0, function, format, args...);
}

inline std::string text(const uuids::uuid &uuid)
{
    return uuids::to_string(uuid);
}

} // namespace tcv::profiles::store_log
