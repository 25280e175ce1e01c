#include "core/base/logging/json_dup_filter_sink.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "core/base/logging/record.h"

namespace logging::details {

std::string fold_duration_text(std::chrono::microseconds elapsed)
{
    using namespace std::chrono;
    if (elapsed <= microseconds(3'000))
        return fmt::format("{}", elapsed);
    if (elapsed <= microseconds(3'000'000))
        return fmt::format("{}", duration_cast<milliseconds>(elapsed));
    return fmt::format("{}", duration_cast<seconds>(elapsed));
}

std::string fold_report_payload(std::string_view repeated_payload, std::uint64_t count,
                                std::chrono::microseconds elapsed)
{
    log_record record = from_spdlog_msg(repeated_payload);
    record.message = fmt::format("previous message was repeated {} times during {}", count,
                                 fold_duration_text(elapsed));
    return to_json_text(record);
}

} // namespace logging::details
