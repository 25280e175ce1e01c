#pragma once
// Helpers shared by the logging tests: hand-made spdlog messages (testsupport::RecordingSink keeps them).

#include <chrono>
#include <string>

#include <spdlog/details/log_msg_buffer.h>

#include "core/base/logging/record.h"

namespace logtest {

// The payload the logging call would build.
inline std::string payload(const std::string &module, const std::string &func, const std::string &text,
                           logging::msg_type type = logging::msg_type::text,
                           logging::trace_kind kind = logging::trace_kind::none, std::uint64_t depth = 0)
{
    logging::details::log_record r;
    r.module = module;
    r.func = func;
    r.message = text;
    r.msg_type = type;
    r.trace_depth = {kind, depth};
    return logging::details::to_json_text(r);
}

// A message as the logging call hands it to spdlog, owning its payload; func must outlive it.
inline spdlog::details::log_msg_buffer message(const std::string &payload, const char *func,
                                        spdlog::level::level_enum level = spdlog::level::info,
                                        spdlog::log_clock::time_point time = {},
                                        std::size_t thread_id = 4242)
{
    spdlog::details::log_msg msg(time, spdlog::source_loc{" ", 1, func}, "Tactiva", level, payload);
    msg.thread_id = thread_id;
    return spdlog::details::log_msg_buffer(msg);
}

inline spdlog::log_clock::time_point at_us(std::int64_t microseconds)
{
    return spdlog::log_clock::time_point(std::chrono::microseconds(microseconds));
}

} // namespace logtest
