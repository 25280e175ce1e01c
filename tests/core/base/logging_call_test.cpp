// The logging call through the library's one logger. spdlog's registry is process-wide, so the
// sinks registered here stay for the rest of the program; each test reads only its own sink.
#include "core/base/logging/logging.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "core/base/logging/json_dup_filter_sink.h"
#include "core/base/logging/log_files.h"
#include "core/base/logging/registry.h"
#include "core/base/logging/sinks.h"
#include "logging_helpers.h"
#include "support/log_capture.h"

using logging::msg_type;
using nlohmann::json;

namespace {

// A JSON-lines sink at level info, like the application's files at their default level.
const std::shared_ptr<testsupport::RecordingSink> &info_sink()
{
    static const auto sink = [] {
        auto s = std::make_shared<testsupport::RecordingSink>();
        s->set_level(spdlog::level::info);
        logging::details::register_json_sink(s, std::chrono::microseconds(0));
        return s;
    }();
    return sink;
}

struct LoggingCall : ::testing::Test {
    void SetUp() override { info_sink()->take(); }
};

} // namespace

TEST_F(LoggingCall, FormatStringThatDoesNotFitBecomesAnErrorRecord)
{
    std::string reason;
    try {
        (void)fmt::format(fmt::runtime("{} and {}"), 1);
    } catch (const fmt::format_error &e) {
        reason = e.what();
    }
    ASSERT_FALSE(reason.empty());

    logging::log(2, "UI", "void f()", msg_type::text, fmt::runtime("{} and {}"), 1);
    const auto records = info_sink()->take_json();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["level"], "error");
    EXPECT_EQ(records[0]["message"], "fmt::format_error: " + reason + "; fmt: \"{} and {}\"");
    EXPECT_EQ(records[0]["module"], "UI");
    EXPECT_EQ(records[0]["func"], "void f()");
    EXPECT_EQ(records[0]["msg_type"], "text");
}

TEST_F(LoggingCall, LevelsOutsideZeroToFourAreOffAndStillWritten)
{
    const struct {
        int level;
        const char *name; // nullptr: below the sink's level
    } cases[] = {{0, "error"}, {1, "warning"}, {2, "info"}, {3, nullptr}, {4, nullptr},
                 {5, "off"},   {7, "off"},     {-1, "off"}};
    for (const auto &c : cases) {
        logging::log(c.level, "UI", "void f()", msg_type::text, "level {}", c.level);
        const auto records = info_sink()->take_json();
        if (!c.name) {
            EXPECT_TRUE(records.empty()) << c.level;
            continue;
        }
        ASSERT_EQ(records.size(), 1u) << c.level;
        EXPECT_EQ(records[0]["level"], c.name);
        EXPECT_EQ(records[0]["message"], fmt::format("level {}", c.level));
    }
}

TEST_F(LoggingCall, TextEndsAtItsFirstNul)
{
    logging::log(2, "UI", "void f()", msg_type::text, "{}", std::string("ab\0cd", 5));
    const auto records = info_sink()->take_json();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["message"], "ab");
}

TEST_F(LoggingCall, TextThatIsNotUtf8KeepsItsRecordAndNamesTheReason)
{
    logging::log(2, "UI", "void f()", msg_type::text, "bad {}", "\xff\xfe");
    const auto records = info_sink()->take_json();
    ASSERT_EQ(records.size(), 1u);
    const std::string error = records[0]["internal_error"];
    EXPECT_TRUE(error.starts_with("[json_formatter] json parse error: ")) << error;
    EXPECT_NE(error.find("invalid UTF-8"), std::string::npos) << error;
    EXPECT_EQ(records[0]["module"], "UI");
    EXPECT_EQ(records[0]["func"], "void f()");
    EXPECT_EQ(records[0]["message"], "");
}

TEST_F(LoggingCall, TraceKindFollowsTheThreadDepth)
{
    logging::details::thread_trace_depth() = 2;
    logging::log(2, "UI", "void f()", msg_type::text, "nested");
    logging::log_message(2, "UI", "void f()", logging::trace_kind::out, {msg_type::text, "leaving"});
    logging::details::thread_trace_depth() = 0;

    const auto records = info_sink()->take_json();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["trace_depth"], (json{{"depth", 2}, {"type", "inner"}}));
    EXPECT_EQ(records[1]["trace_depth"], (json{{"depth", 2}, {"type", "out"}}));
}

TEST_F(LoggingCall, PositiveWindowWrapsTheSinkInAFoldingSink)
{
    auto folded = std::make_shared<testsupport::RecordingSink>();
    logging::details::register_json_sink(folded, std::chrono::hours(1));

    const auto &sinks = logging::details::the_registry().sinks;
    auto *wrapper = dynamic_cast<logging::json_dup_filter_sink<std::mutex> *>(sinks.back().get());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->sinks(), std::vector<std::shared_ptr<spdlog::sinks::sink>>{folded});
    EXPECT_NE(std::find(sinks.begin(), sinks.end(), std::shared_ptr<spdlog::sinks::sink>(info_sink())),
              sinks.end())
        << "a window of 0 registers the sink itself";
    EXPECT_EQ(spdlog::default_logger()->sinks(), sinks);

    for (const char *text : {"x", "x", "y"})
        logging::log(3, "UI", "void f()", msg_type::text, "{}", text);
    const auto records = folded->take_json();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_TRUE(records[1]["message"].get<std::string>().starts_with("previous message was repeated 1 times during "));
    EXPECT_EQ(records[1]["level"], "debug");
}

TEST(LoggingHelpers, StringPrintf)
{
    EXPECT_EQ(logging::string_printf("Using preferences from %s", "/a/b.conf"), "Using preferences from /a/b.conf");
    EXPECT_EQ(logging::string_printf("%d-%05.1f", 7, 2.25), "7-002.2");
    EXPECT_EQ(logging::string_printf("%s", ""), "");
    const std::string big(10'000, 'z');
    EXPECT_EQ(logging::string_printf("<%s>", big.c_str()), "<" + big + ">");
}

TEST(LoggingHelpers, DefaultLevelIsInfo) { EXPECT_EQ(logging::default_level(), 2); }

TEST(LoggingHelpers, LoglevelOption)
{
    const struct {
        const char *value;
        int level;
    } cases[] = {{"1", 3}, {"2", 4}, {"02", 4}, {"0", 2}, {"3", 2}, {"7", 2},
                 {"-1", 2}, {"", 2}, {"x", 2}, {"2x", 2}, {" 2", 2}};
    for (const auto &c : cases)
        EXPECT_EQ(logging::level_from_option(c.value), c.level) << '"' << c.value << '"';
}

TEST(LoggingHelpers, LogFolderFollowsXdgStateHome)
{
    const char *saved = std::getenv("XDG_STATE_HOME");
    const std::string saved_value = saved ? saved : "";
    const std::filesystem::path home = std::filesystem::path(std::getenv("HOME") ? std::getenv("HOME") : "/");
    const std::filesystem::path fallback = home / ".local/state/Tactiva";

    const struct {
        const char *value; // nullptr: unset
        std::filesystem::path expected;
    } cases[] = {{"/x/state", "/x/state/Tactiva"}, {nullptr, fallback}, {"", fallback}, {"relative/state", fallback}};
    for (const auto &c : cases) {
        if (c.value)
            setenv("XDG_STATE_HOME", c.value, 1);
        else
            unsetenv("XDG_STATE_HOME");
        EXPECT_EQ(logging::application_log_folder("Tactiva"), c.expected) << (c.value ? c.value : "(unset)");
    }
    if (saved)
        setenv("XDG_STATE_HOME", saved_value.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}
