#pragma once
// Helpers shared by the feedback composer tests.

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <QImage>

#include <nlohmann/json.hpp>
#include <spdlog/sinks/base_sink.h>

#include "core/base/logging/sinks.h"
#include "render/feedback/json_variant.h"
#include "tests/support/test_support.h"

namespace feedbacktest {

// Collects the text of every record logged after it is installed.
class LogCapture : public spdlog::sinks::base_sink<std::mutex> {
public:
    static std::shared_ptr<LogCapture> instance()
    {
        static const auto sink = [] {
            auto s = std::make_shared<LogCapture>();
            logging::details::register_text_sink(s, std::chrono::microseconds(0));
            return s;
        }();
        return sink;
    }
    std::vector<std::string> take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(m_lines, {});
    }
    bool contains(const std::string &text)
    {
        for (const auto &line : take()) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

protected:
    void sink_it_(const spdlog::details::log_msg &msg) override
    {
        m_lines.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}

private:
    std::vector<std::string> m_lines;
};

inline QVariantMap doc(const char *json)
{
    return jsonObjectToVariantMap(nlohmann::json::parse(json));
}

inline QVariant val(const char *json)
{
    return jsonToVariant(nlohmann::json::parse(json));
}

// Runs the event loop until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 3000)
{
    return testsupport::wait_until(condition, std::chrono::milliseconds(timeoutMs));
}

// A 1 x 1 GIF with two frames (red, then blue), 100 ms each, looping.
inline QByteArray twoFrameGif()
{
    const unsigned char bytes[] = {
        'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,
        0xff, 0, 0, 0, 0, 0xff,
        0x21, 0xff, 0x0b, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0,
        0x21, 0xf9, 4, 0, 10, 0, 0, 0,
        0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0,
        0x21, 0xf9, 4, 0, 10, 0, 0, 0,
        0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4c, 0x01, 0,
        0x3b};
    return QByteArray(reinterpret_cast<const char *>(bytes), sizeof(bytes));
}

inline QRgb px(const QImage &image, int x, int y)
{
    return image.pixel(x, y);
}

} // namespace feedbacktest
