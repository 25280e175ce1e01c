#pragma once
// The application's log records as tests see them: one sink, registered once for the whole test
// program (the logger is process-wide), keeps every JSON line until it is taken.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <spdlog/common.h>
#include <spdlog/sinks/base_sink.h>

namespace testsupport {

struct LoggedRecord {
    spdlog::level::level_enum level;
    nlohmann::json record; // the JSON line parsed: "module", "message", "level", ...
};

// Every record logged since the previous call, at any level; the first call starts the capture.
std::vector<LoggedRecord> take_logged_records();

// The parsed records of the level and above logged since the previous take.
std::vector<nlohmann::json> take_logged_json(spdlog::level::level_enum lowest = spdlog::level::info);

// The records logged from its construction on, kept for several looks.
class LogScope {
public:
    LogScope();

    const std::vector<LoggedRecord> &records();
    // Every text field of every record (module, function, message, ...), one record a line.
    std::string text();
    // How many records have the text in one of their fields.
    std::size_t count(const std::string &text);
    // How many records have exactly this level.
    std::size_t count_at(spdlog::level::level_enum level);

private:
    std::vector<LoggedRecord> m_records;
};

// Keeps what reaches it: the formatted line when it has a formatter, and the raw parts. The one
// capture above uses it; the logging tests hand it messages themselves.
class RecordingSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    struct Entry {
        std::string line;
        std::string payload;
        spdlog::level::level_enum level;
        std::string func;
    };

    std::vector<Entry> take();
    // The lines received, parsed (null for a line that is no JSON).
    std::vector<nlohmann::json> take_json();

protected:
    void sink_it_(const spdlog::details::log_msg &msg) override;
    void flush_() override {}

private:
    std::vector<Entry> m_entries;
};

} // namespace testsupport
