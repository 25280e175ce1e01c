#pragma once
// Helpers shared by the logging tests: hand-made spdlog messages and a sink that keeps them.

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <spdlog/details/log_msg_buffer.h>
#include <spdlog/sinks/base_sink.h>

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

// Keeps what reaches it: the formatted line when it has a formatter of ours, and the raw parts.
class capture_sink : public spdlog::sinks::base_sink<std::mutex> {
public:
    struct entry {
        std::string line;
        std::string payload;
        spdlog::level::level_enum level;
        std::string func;
    };

    std::vector<entry> take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(m_entries, {});
    }

    // The JSON lines received, parsed.
    std::vector<nlohmann::json> take_json()
    {
        std::vector<nlohmann::json> out;
        for (const auto &e : take())
            out.push_back(nlohmann::json::parse(e.line));
        return out;
    }

protected:
    void sink_it_(const spdlog::details::log_msg &msg) override
    {
        spdlog::memory_buf_t buf;
        formatter_->format(msg, buf);
        m_entries.push_back({std::string(buf.data(), buf.size()),
                             std::string(msg.payload.data(), msg.payload.size()), msg.level,
                             msg.source.funcname ? msg.source.funcname : ""});
    }
    void flush_() override {}

private:
    std::vector<entry> m_entries;
};

} // namespace logtest
