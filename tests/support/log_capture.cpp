#include "support/log_capture.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <spdlog/sinks/base_sink.h>

#include "core/base/logging/sinks.h"

namespace testsupport {
namespace {

class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<LoggedRecord> take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(m_records, {});
    }

protected:
    void sink_it_(const spdlog::details::log_msg &msg) override
    {
        spdlog::memory_buf_t buf;
        formatter_->format(msg, buf);
        auto record = nlohmann::json::parse(std::string(buf.data(), buf.size()), nullptr, false);
        m_records.push_back({msg.level, record.is_discarded() ? nlohmann::json() : std::move(record)});
    }
    void flush_() override {}

private:
    std::vector<LoggedRecord> m_records;
};

const std::shared_ptr<CaptureSink> &capture()
{
    static const auto sink = [] {
        auto s = std::make_shared<CaptureSink>();
        s->set_level(spdlog::level::trace);
        logging::details::register_json_sink(s, std::chrono::microseconds(0));
        return s;
    }();
    return sink;
}

} // namespace

std::vector<LoggedRecord> take_logged_records()
{
    return capture()->take();
}

} // namespace testsupport
