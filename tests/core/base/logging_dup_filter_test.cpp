#include "core/base/logging/json_dup_filter_sink.h"

#include <gtest/gtest.h>

#include "core/base/logging/formatters.h"
#include "logging_helpers.h"
#include "support/log_capture.h"

using logging::details::from_spdlog_msg;
using logtest::at_us;

namespace {

const char *const func = "void Poller::tick()";

struct Fold : ::testing::Test {
    std::shared_ptr<testsupport::RecordingSink> out = std::make_shared<testsupport::RecordingSink>();

    std::unique_ptr<logging::json_dup_filter_sink<std::mutex>> make(std::chrono::microseconds window)
    {
        auto sink = std::make_unique<logging::json_dup_filter_sink<std::mutex>>(window);
        out->set_formatter(std::make_unique<logging::details::json_formatter>());
        sink->add_sink(out);
        return sink;
    }

    static void send(spdlog::sinks::sink &sink, const std::string &text, std::int64_t us,
                     spdlog::level::level_enum level = spdlog::level::info)
    {
        sink.log(logtest::message(logtest::payload("Poller", func, text), func, level, at_us(us)));
    }

    std::vector<std::string> messages()
    {
        std::vector<std::string> texts;
        for (const auto &e : out->take())
            texts.push_back(from_spdlog_msg(e.payload).message);
        return texts;
    }
};

} // namespace

TEST_F(Fold, RepeatsWithinTheWindowBecomeOneReport)
{
    auto sink = make(std::chrono::seconds(1));
    send(*sink, "same", 0);
    send(*sink, "same", 200'000);
    send(*sink, "same", 500'000);
    send(*sink, "other", 600'000);

    const auto entries = out->take();
    ASSERT_EQ(entries.size(), 3u);
    const auto report = from_spdlog_msg(entries[1].payload);
    EXPECT_EQ(from_spdlog_msg(entries[0].payload).message, "same");
    EXPECT_EQ(report.message, "previous message was repeated 2 times during 600ms");
    EXPECT_EQ(report.module, "Poller");
    EXPECT_EQ(report.func, func);
    EXPECT_EQ(std::string(entries[1].func), func);
    EXPECT_EQ(from_spdlog_msg(entries[2].payload).message, "other");
}

TEST_F(Fold, WindowCountsFromTheForwardedMessage)
{
    auto sink = make(std::chrono::seconds(1));
    send(*sink, "same", 0);
    send(*sink, "same", 1'500'000); // after the window: written again, nothing folded
    send(*sink, "same", 2'000'000);
    send(*sink, "same", 2'600'000); // 1.1 s after the forwarded one
    EXPECT_EQ(messages(), (std::vector<std::string>{"same", "same",
                                                    "previous message was repeated 1 times during 1100ms",
                                                    "same"}));
}

TEST_F(Fold, LevelIsNotComparedAndTheReportKeepsTheFirstLevel)
{
    auto sink = make(std::chrono::seconds(1));
    send(*sink, "same", 0, spdlog::level::warn);
    send(*sink, "same", 10, spdlog::level::info);
    send(*sink, "other", 20, spdlog::level::info);
    const auto entries = out->take();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].level, spdlog::level::warn);
    EXPECT_EQ(from_spdlog_msg(entries[1].payload).message,
              "previous message was repeated 1 times during 20µs");
}

TEST_F(Fold, DurationUnitsOfTheReport)
{
    const struct {
        std::int64_t us;
        const char *text;
    } cases[] = {{250, "250µs"},         {3'000, "3000µs"},        {3'001, "3ms"},
                 {45'900, "45ms"},       {3'000'000, "3000ms"},    {3'000'001, "3s"}};
    for (const auto &c : cases) {
        auto sink = make(std::chrono::hours(1));
        send(*sink, "same", 0);
        send(*sink, "same", 1);
        send(*sink, "other", c.us);
        const auto texts = messages();
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[1], std::string("previous message was repeated 1 times during ") + c.text);
    }
}

TEST_F(Fold, WrappedSinkLevelStillFilters)
{
    auto sink = make(std::chrono::seconds(1));
    out->set_level(spdlog::level::warn);
    send(*sink, "chatty", 0, spdlog::level::info);
    send(*sink, "serious", 1, spdlog::level::err);
    EXPECT_EQ(messages(), std::vector<std::string>{"serious"});
}

TEST_F(Fold, DestructionReportsWhatIsStillFolded)
{
    auto sink = make(std::chrono::hours(1));
    send(*sink, "same", 0);
    send(*sink, "same", 1);
    send(*sink, "same", 2);
    sink.reset();
    const auto texts = messages();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts[1].starts_with("previous message was repeated 2 times during ")) << texts[1];
}

namespace {
class throwing_sink : public spdlog::sinks::base_sink<std::mutex> {
public:
    bool armed = false;

protected:
    void sink_it_(const spdlog::details::log_msg &) override
    {
        if (armed)
            throw spdlog::spdlog_ex("disk full");
    }
    void flush_() override {}
};
} // namespace

TEST(FoldShutdown, FailingSinkAtDestructionDoesNotEndTheProgram)
{
    auto failing = std::make_shared<throwing_sink>();
    auto sink = std::make_unique<logging::json_dup_filter_sink<std::mutex>>(std::chrono::hours(1));
    sink->add_sink(failing);
    Fold::send(*sink, "same", 0);
    Fold::send(*sink, "same", 1);
    failing->armed = true;
    testing::internal::CaptureStderr();
    sink.reset();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("disk full"), std::string::npos);
}
