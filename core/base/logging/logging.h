#pragma once
// The one logging call every subsystem uses.
//
//   logging::log(2, "Core", __PRETTY_FUNCTION__, logging::msg_type::text, "loaded {} profiles", n);
//
// Levels: 0 error, 1 warning, 2 info, 3 debug, 4 trace; any other value is carried as "off".
// The function signature must outlive the call (pass __PRETTY_FUNCTION__ or a literal).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace logging {

enum class trace_kind : std::int32_t { none = 0, in = 1, inner = 2, out = 3 };
enum class msg_type : std::int32_t { text = 1, json = 2 };

struct message {
    msg_type type = msg_type::text;
    std::string_view text;
};

// Emits one record; the logging call formats its text and calls this.
void log_message(int level, std::string_view module, std::string_view function, trace_kind kind,
                 message msg);

// printf-style formatting for callers that keep printf messages; empty on an encoding error.
std::string string_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

int default_level();
const std::string &default_module();
void set_default_module(std::string name);

namespace details {
// Logs the record that replaces a message whose format string did not fit its values.
void log_format_error(int level, std::string_view module, std::string_view function, msg_type type,
                      const char *reason, std::string_view format);
} // namespace details

template <typename... Args>
void log(int level, std::string_view module, std::string_view function, msg_type type,
         fmt::format_string<Args...> format, Args &&...args)
{
    const fmt::string_view pattern = format;
    std::string text;
    try {
        text = fmt::vformat(pattern, fmt::make_format_args(args...));
    } catch (const fmt::format_error &e) {
        details::log_format_error(level, module, function, type, e.what(),
                                  std::string_view(pattern.data(), pattern.size()));
        return;
    }
    // The text ends at its first NUL, as a C string would.
    log_message(level, module, function, trace_kind::none,
                message{type, std::string_view(text.c_str())});
}

} // namespace logging
