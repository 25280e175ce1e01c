#pragma once
// The structured record that travels through spdlog as compact JSON text, and its conversions.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/base/logging/logging.h"

namespace logging::details {

// Local time with milliseconds and the UTC offset, e.g. 2024-03-05T09:07:02.045+01:00.
inline constexpr const char time_pattern[] = "%-4!Y-%-2!m-%-2!dT%-2!H:%-2!M:%-2!S.%-3!e%z";

struct trace_info {
    trace_kind type = trace_kind::none;
    std::uint64_t depth = 0;
};

struct skip_info {
    std::uint64_t skip_counter = 0;
    std::int64_t duration = 0;
    std::string unit = "microseconds";
};

struct log_record {
    std::string timestamp;
    std::uint64_t thread_id = 0;
    std::string module;
    std::string func;
    trace_info trace_depth;
    std::string level;
    std::string message;
    std::string internal_error;
    nlohmann::json kpi_message;
    logging::msg_type msg_type{}; // 0 until the logging call sets it; written as "text"
    skip_info skipped;
};

// The compact JSON form, or the reason it could not be written (text that is not UTF-8).
std::expected<std::string, std::string> serialise(const log_record &record);

// The compact JSON form, or an error text in its place.
std::string to_json_text(const log_record &record);

// Reads a payload back; on failure the default record with the reason in internal_error.
log_record from_spdlog_msg(std::string_view payload);

// Moves a message holding JSON text into kpi_message; on failure notes why in internal_error.
void set_kpi_message(log_record &record);

} // namespace logging::details
