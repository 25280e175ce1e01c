#include "core/base/logging/logging.h"

#include <cstdarg>
#include <cstdio>

#include <spdlog/spdlog.h>

#include "core/base/logging/record.h"
#include "core/base/logging/registry.h"

namespace logging {
namespace {

constinit registry g_registry{};
std::mutex g_creation_mutex;
std::mutex g_registration_mutex;
thread_local std::uint64_t t_trace_depth = 0;

// A message that is not UTF-8 cannot be written as JSON. Its record keeps module and function
// and carries the reason, so the lines say what went wrong instead of failing to parse.
std::string payload_for(details::log_record &record)
{
    auto text = details::serialise(record);
    if (text)
        return std::move(*text);
    record.message.clear();
    record.internal_error = text.error();
    auto fallback = details::serialise(record);
    return fallback ? std::move(*fallback) : std::move(text.error());
}

} // namespace

namespace details {

registry &the_registry() { return g_registry; }
std::mutex &registration_mutex() { return g_registration_mutex; }
std::uint64_t &thread_trace_depth() { return t_trace_depth; }

spdlog::level::level_enum to_spdlog_level(int level)
{
    if (static_cast<unsigned>(level) <= 4u)
        return static_cast<spdlog::level::level_enum>(4 - level);
    return spdlog::level::off;
}

std::shared_ptr<spdlog::logger> get_logger(bool reset)
{
    if (reset)
        spdlog::drop_all();
    if (auto logger = spdlog::default_logger())
        return logger;

    std::lock_guard lock(g_creation_mutex);
    if (auto logger = spdlog::default_logger()) // another thread created it meanwhile
        return logger;
    auto logger = std::make_shared<spdlog::logger>(g_registry.name);
    logger->set_level(spdlog::level::trace);
    logger->flush_on(spdlog::level::trace);
    spdlog::register_logger(logger);
    spdlog::set_default_logger(logger);
    return logger;
}

void log_format_error(int, std::string_view module, std::string_view function, msg_type type,
                      const char *reason, std::string_view format)
{
    log(0, module, function, type, "fmt::format_error: {}; fmt: \"{}\"", reason, format);
}

} // namespace details

void log_message(int level, std::string_view module, std::string_view function, trace_kind kind,
                 message msg)
{
    auto logger = details::get_logger(false);
    const auto spd_level = details::to_spdlog_level(level);

    const std::uint64_t depth = t_trace_depth;
    details::log_record record;
    record.module = module;
    record.func = function;
    record.trace_depth.type =
        kind != trace_kind::none ? kind : (depth > 0 ? trace_kind::inner : trace_kind::none);
    record.trace_depth.depth = depth;
    record.message = msg.text;
    record.msg_type = msg.type;
    const std::string payload = payload_for(record);

    // Line 1 keeps the source location present, so the text log prints the function name.
    // The signature is a caller's literal, hence NUL-terminated.
    const spdlog::source_loc location{" ", 1, function.data()};
    logger->log(location, spd_level, payload);
    // spdlog never flushes "off" records by itself; every record is meant to reach the file at once.
    if (spd_level == spdlog::level::off)
        logger->flush();
}

std::string string_printf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string out;
    if (length >= 1) {
        out.resize(static_cast<std::size_t>(length));
        std::vsnprintf(out.data(), out.size() + 1, format, args);
    }
    va_end(args);
    return out;
}

int default_level() { return g_registry.level; }

const std::string &default_module() { return g_registry.name; }

void set_default_module(std::string name)
{
    spdlog::set_level(spdlog::level::trace);
    if (!name.empty())
        g_registry.name = std::move(name);
}

} // namespace logging
