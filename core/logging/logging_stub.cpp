// Temporary emitter until the record formats and sinks land: writes the text to standard output.
#include "core/logging/logging.h"

#include <cstdarg>
#include <cstdio>

namespace logging {
namespace {
std::string &default_module_storage()
{
    static std::string name;
    return name;
}
} // namespace

void log_message(int level, std::string_view module, std::string_view function, trace_kind,
                 message msg)
{
    std::fprintf(stdout, "%d %.*s %.*s %.*s\n", level, int(module.size()), module.data(),
                 int(function.size()), function.data(), int(msg.text.size()), msg.text.data());
}

std::string string_printf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (length >= 1) {
        out.resize(static_cast<std::size_t>(length));
        std::vsnprintf(out.data(), out.size() + 1, format, args);
    }
    va_end(args);
    return out;
}

int default_level() { return 2; }
const std::string &default_module() { return default_module_storage(); }
void set_default_module(std::string name)
{
    if (!name.empty())
        default_module_storage() = std::move(name);
}

namespace details {
void log_format_error(int, std::string_view module, std::string_view function, msg_type type,
                      const char *reason, std::string_view format)
{
    log(0, module, function, type, "fmt::format_error: {}; fmt: \"{}\"", reason, format);
}
} // namespace details
} // namespace logging
