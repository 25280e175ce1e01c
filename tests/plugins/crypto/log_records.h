#pragma once
// The log records written while it lives, one entry per record, so a test can count them. The
// console copy of the records is kept off the test output.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "core/base/logging/logging.h"

class LogRecords {
public:
    LogRecords()
    {
        logging::set_default_module("");
        m_logger = spdlog::default_logger();
        m_logger->sinks().push_back(m_sink);
        testing::internal::CaptureStdout();
    }
    ~LogRecords()
    {
        testing::internal::GetCapturedStdout();
        std::erase(m_logger->sinks(), m_sink);
    }
    LogRecords(const LogRecords &) = delete;
    LogRecords &operator=(const LogRecords &) = delete;

    std::vector<std::string> all() const { return m_sink->last_formatted(); }

    // How many records contain the text.
    std::size_t count(const std::string &text) const
    {
        std::size_t n = 0;
        for (const auto &record : all())
            n += record.find(text) != std::string::npos;
        return n;
    }

    std::string joined() const
    {
        std::string text;
        for (const auto &record : all())
            text += record;
        return text;
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_sink =
        std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
    std::shared_ptr<spdlog::logger> m_logger;
};
