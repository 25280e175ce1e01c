#pragma once
// The two line formats of the log files: JSON lines and padded text columns.

#include <memory>

#include <spdlog/formatter.h>
#include <spdlog/pattern_formatter.h>

namespace logging::details {

class json_formatter final : public spdlog::formatter {
public:
    json_formatter();
    ~json_formatter() override;
    void format(const spdlog::details::log_msg &msg, spdlog::memory_buf_t &dest) override;
    std::unique_ptr<spdlog::formatter> clone() const override;

private:
    spdlog::pattern_formatter m_time;
    spdlog::pattern_formatter m_level;
};

class text_formatter final : public spdlog::formatter {
public:
    text_formatter();
    ~text_formatter() override;
    void format(const spdlog::details::log_msg &msg, spdlog::memory_buf_t &dest) override;
    std::unique_ptr<spdlog::formatter> clone() const override;

private:
    spdlog::pattern_formatter m_line;
};

} // namespace logging::details
