#pragma once
// A sink that folds repeats of the same record arriving within a time window into one report
// line ("previous message was repeated N times during T") and passes everything else on.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>

#include <spdlog/details/log_msg_buffer.h>
#include <spdlog/sinks/dist_sink.h>

namespace logging {

namespace details {
// Microseconds up to 3 ms, whole milliseconds up to 3 s, whole seconds above.
std::string fold_duration_text(std::chrono::microseconds elapsed);
// The report record: the repeated record with its message replaced, as JSON text.
std::string fold_report_payload(std::string_view repeated_payload, std::uint64_t count,
                                std::chrono::microseconds elapsed);
} // namespace details

template <typename Mutex>
class json_dup_filter_sink : public spdlog::sinks::dist_sink<Mutex> {
public:
    using time_point = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

    explicit json_dup_filter_sink(std::chrono::microseconds max_skip_duration)
        : m_max_skip_duration(max_skip_duration)
    {
    }

    ~json_dup_filter_sink() override
    {
        try {
            std::lock_guard lock(this->mutex_);
            report_folded(spdlog::log_clock::now());
        } catch (const std::exception &e) {
            // A sink failing at shutdown must not take the program down with it.
            std::fprintf(stderr, "Error on reporting repeated log messages: %s\n", e.what());
        }
    }

protected:
    void sink_it_(const spdlog::details::log_msg &msg) override
    {
        const time_point time = std::chrono::time_point_cast<std::chrono::microseconds>(msg.time);
        const std::string_view payload(msg.payload.data(), msg.payload.size());
        if (time - m_last_time <= m_max_skip_duration && payload == m_last_payload) {
            ++m_skip_counter;
            return;
        }
        report_folded(msg.time);
        spdlog::sinks::dist_sink<Mutex>::sink_it_(msg);

        m_last_time = time;
        m_skip_counter = 0;
        m_last_message = spdlog::details::log_msg_buffer(msg);
        m_last_payload.assign(payload);
    }

private:
    void report_folded(spdlog::log_clock::time_point end)
    {
        if (m_skip_counter == 0)
            return;
        const auto elapsed = std::chrono::time_point_cast<std::chrono::microseconds>(end) - m_last_time;
        const std::string payload =
            details::fold_report_payload(m_last_payload, m_skip_counter, elapsed);
        const spdlog::details::log_msg report(m_last_message.source, m_last_message.logger_name,
                                              m_last_message.level, payload);
        spdlog::sinks::dist_sink<Mutex>::sink_it_(report);
    }

    std::chrono::microseconds m_max_skip_duration;
    time_point m_last_time{};
    std::string m_last_payload;
    spdlog::details::log_msg_buffer m_last_message;
    std::uint64_t m_skip_counter = 0;
};

} // namespace logging
