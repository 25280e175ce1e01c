#pragma once
// The application's log records as tests see them: one sink, registered once for the whole test
// program (the logger is process-wide), keeps every JSON line until it is taken.

#include <vector>

#include <nlohmann/json.hpp>
#include <spdlog/common.h>

namespace testsupport {

struct LoggedRecord {
    spdlog::level::level_enum level;
    nlohmann::json record; // the JSON line parsed: "module", "message", "level", ...
};

// Every record logged since the previous call, at any level; the first call starts the capture.
std::vector<LoggedRecord> take_logged_records();

} // namespace testsupport
