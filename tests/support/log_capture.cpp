#include "support/log_capture.h"

#include <memory>
#include <utility>

#include "core/base/logging/sinks.h"

namespace testsupport {
namespace {

const std::shared_ptr<RecordingSink> &capture()
{
    static const auto sink = [] {
        auto s = std::make_shared<RecordingSink>();
        s->set_level(spdlog::level::trace);
        logging::details::register_json_sink(s, std::chrono::microseconds(0));
        return s;
    }();
    return sink;
}

nlohmann::json parsed(const std::string &line)
{
    auto record = nlohmann::json::parse(line, nullptr, false);
    return record.is_discarded() ? nlohmann::json() : record;
}

} // namespace

std::vector<RecordingSink::Entry> RecordingSink::take()
{
    std::lock_guard lock(mutex_);
    return std::exchange(m_entries, {});
}

std::vector<nlohmann::json> RecordingSink::take_json()
{
    std::vector<nlohmann::json> out;
    for (const auto &e : take())
        out.push_back(parsed(e.line));
    return out;
}

void RecordingSink::sink_it_(const spdlog::details::log_msg &msg)
{
    spdlog::memory_buf_t buf;
    formatter_->format(msg, buf);
    m_entries.push_back({std::string(buf.data(), buf.size()), std::string(msg.payload.data(), msg.payload.size()),
                         msg.level, msg.source.funcname ? msg.source.funcname : ""});
}

std::vector<LoggedRecord> take_logged_records()
{
    std::vector<LoggedRecord> out;
    for (const auto &e : capture()->take())
        out.push_back({e.level, parsed(e.line)});
    return out;
}

std::vector<nlohmann::json> take_logged_json(spdlog::level::level_enum lowest)
{
    std::vector<nlohmann::json> out;
    for (auto &[level, record] : take_logged_records())
        if (level >= lowest)
            out.push_back(std::move(record));
    return out;
}

LogScope::LogScope()
{
    take_logged_records();
}

const std::vector<LoggedRecord> &LogScope::records()
{
    for (auto &r : take_logged_records())
        m_records.push_back(std::move(r));
    return m_records;
}

std::string LogScope::text()
{
    std::string out;
    for (const auto &[level, record] : records()) {
        if (!record.is_object())
            continue;
        for (const auto &[key, value] : record.items())
            if (value.is_string())
                out += value.get<std::string>() + ' ';
        out += '\n';
    }
    return out;
}

std::size_t LogScope::count(const std::string &text)
{
    std::size_t n = 0;
    for (const auto &[level, record] : records()) {
        if (!record.is_object())
            continue;
        for (const auto &[key, value] : record.items()) {
            if (value.is_string() && value.get<std::string>().find(text) != std::string::npos) {
                ++n;
                break;
            }
        }
    }
    return n;
}

std::size_t LogScope::count_at(spdlog::level::level_enum level)
{
    std::size_t n = 0;
    for (const auto &r : records())
        n += r.level == level;
    return n;
}

} // namespace testsupport
