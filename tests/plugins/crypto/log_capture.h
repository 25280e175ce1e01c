#pragma once
// Collects the log records written while it lives, whether the logging library still prints them to
// standard output or already hands them to spdlog's default logger.

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "core/base/logging/logging.h"

class LogCapture {
public:
    LogCapture()
    {
        logging::set_default_module(""); // raises spdlog's levels so debug records pass
        m_sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
        m_logger = spdlog::default_logger();
        if (m_logger)
            m_logger->sinks().push_back(m_sink);
        testing::internal::CaptureStdout();
    }
    ~LogCapture()
    {
        if (!m_done)
            testing::internal::GetCapturedStdout();
        detach();
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Everything logged so far; ends the capture.
    const std::string &text()
    {
        if (!m_done) {
            m_text = testing::internal::GetCapturedStdout();
            for (const auto &line : m_sink->last_formatted())
                m_text += line;
            detach();
            m_done = true;
        }
        return m_text;
    }

private:
    void detach()
    {
        if (!m_logger)
            return;
        auto &sinks = m_logger->sinks();
        std::erase(sinks, m_sink);
        m_logger.reset();
    }

    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_sink;
    std::shared_ptr<spdlog::logger> m_logger;
    std::string m_text;
    bool m_done = false;
};
