#include "core/base/logging/formatters.h"

#include <string>
#include <string_view>

#include "core/base/logging/record.h"

namespace logging::details {
namespace {

const std::string text_line_pattern =
    std::string(time_pattern) + " %6P-%-6t %-29n %-3!l %-50!! %v";

std::string_view view(spdlog::string_view_t s) { return {s.data(), s.size()}; }

std::string function_name(const spdlog::details::log_msg &msg)
{
    return msg.source.funcname ? std::string(msg.source.funcname) : std::string();
}

std::string_view trace_marker(trace_kind kind)
{
    switch (kind) {
    case trace_kind::in:
        return "\\ ";
    case trace_kind::inner:
        return " ";
    case trace_kind::out:
        return "/ ";
    case trace_kind::none:
        break;
    }
    return {};
}

} // namespace

json_formatter::json_formatter()
    : m_time(time_pattern, spdlog::pattern_time_type::local, "")
    , m_level("%l", spdlog::pattern_time_type::local, "")
{
}

json_formatter::~json_formatter() = default;

void json_formatter::format(const spdlog::details::log_msg &msg, spdlog::memory_buf_t &dest)
{
    log_record record = from_spdlog_msg(view(msg.payload));

    spdlog::memory_buf_t buf;
    m_time.format(msg, buf);
    record.timestamp.assign(buf.data(), buf.size());
    record.thread_id = msg.thread_id;
    buf.clear();
    m_level.format(msg, buf);
    record.level.assign(buf.data(), buf.size());
    record.func = function_name(msg);

    if (record.msg_type == msg_type::json)
        set_kpi_message(record);

    const std::string line = to_json_text(record);
    dest.append(line.data(), line.data() + line.size());
    dest.push_back('\n');
}

std::unique_ptr<spdlog::formatter> json_formatter::clone() const
{
    return std::make_unique<json_formatter>();
}

text_formatter::text_formatter()
    : m_line(text_line_pattern, spdlog::pattern_time_type::local, "\n")
{
}

text_formatter::~text_formatter() = default;

void text_formatter::format(const spdlog::details::log_msg &msg, spdlog::memory_buf_t &dest)
{
    const log_record record = from_spdlog_msg(view(msg.payload));

    std::string function(record.trace_depth.depth, '|');
    function += trace_marker(record.trace_depth.type);
    function += function_name(msg);

    spdlog::details::log_msg copy = msg;
    copy.logger_name = record.module;
    copy.source.funcname = function.c_str();
    copy.payload = record.internal_error.empty() ? record.message : record.internal_error;
    m_line.format(copy, dest);
}

std::unique_ptr<spdlog::formatter> text_formatter::clone() const
{
    return std::make_unique<text_formatter>();
}

} // namespace logging::details
