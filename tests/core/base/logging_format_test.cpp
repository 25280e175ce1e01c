#include "core/base/logging/formatters.h"

#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/base/logging/record.h"
#include "logging_helpers.h"
#include "support/test_support.h"

using logging::details::json_formatter;
using logging::details::text_formatter;
using nlohmann::json;

namespace {

const char *const main_sig = "int main(int, char **)";

template <typename Formatter>
std::string line(const spdlog::details::log_msg &msg)
{
    spdlog::memory_buf_t buf;
    Formatter().clone()->format(msg, buf);
    return std::string(buf.data(), buf.size());
}

std::string text_line(const std::string &timestamp, std::string_view module, std::string_view level,
                      std::string_view function, std::string_view text)
{
    return fmt::format("{} {:>6}-{:<6} {:<29} {} {:<50} {}\n", timestamp, getpid(), 4242, module, level,
                       function, text);
}

// 2024-03-05 08:07:02.045 UTC, written in local time by an independent implementation.
const std::int64_t sample_us = 1709626022045000;

std::string python_local_timestamp()
{
    auto r = testsupport::run_python(
        "import datetime,sys\n"
        "t = datetime.datetime.fromtimestamp(int(sys.argv[1]) / 1e6).astimezone()\n"
        "print(t.isoformat(timespec='milliseconds'), end='')\n",
        {std::to_string(sample_us)});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
}

} // namespace

TEST(LoggingFormat, JsonAndTextLinesOfAnInfoRecord)
{
    const std::string ts = python_local_timestamp();
    ASSERT_EQ(ts.size(), 29u) << ts;
    const auto msg = logtest::message(logtest::payload("UI", main_sig, "hello"), main_sig,
                                      spdlog::level::info, logtest::at_us(sample_us));

    EXPECT_EQ(line<json_formatter>(msg),
              R"j({"func":"int main(int, char **)","internal_error":"","kpi_message":null,"level":"info",)j"
              R"j("message":"hello","module":"UI","msg_type":"text",)j"
              R"j("skipped":{"duration":0,"skip_counter":0,"unit":"microseconds"},"thread_id":4242,)j"
              R"j("timestamp":")j" + ts + R"j(","trace_depth":{"depth":0,"type":"none"}})j" "\n");
    EXPECT_EQ(line<text_formatter>(msg), text_line(ts, "UI", "inf", main_sig, "hello"));
}

TEST(LoggingFormat, LevelNames)
{
    const struct {
        spdlog::level::level_enum level;
        const char *json_name;
        const char *column;
    } cases[] = {{spdlog::level::err, "error", "err"},   {spdlog::level::warn, "warning", "war"},
                 {spdlog::level::info, "info", "inf"},   {spdlog::level::debug, "debug", "deb"},
                 {spdlog::level::trace, "trace", "tra"}, {spdlog::level::off, "off", "off"}};
    const std::string p = logtest::payload("UI", main_sig, "x");
    for (const auto &c : cases) {
        const auto msg = logtest::message(p, main_sig, c.level);
        EXPECT_EQ(json::parse(line<json_formatter>(msg))["level"], c.json_name);
        EXPECT_EQ(line<text_formatter>(msg).substr(29), text_line("", "UI", c.column, main_sig, "x"));
    }
}

TEST(LoggingFormat, LongFunctionIsCutInTextOnlyAndLongModuleIsNeverCut)
{
    const std::string long_func(60, 'f');
    const std::string long_module(35, 'm');
    const auto msg = logtest::message(logtest::payload(long_module, long_func, "body"), long_func.c_str());

    const std::string text = line<text_formatter>(msg);
    EXPECT_EQ(text.substr(29), text_line("", long_module, "inf", long_func.substr(0, 50), "body"));
    EXPECT_EQ(json::parse(line<json_formatter>(msg))["func"], long_func);
    EXPECT_EQ(json::parse(line<json_formatter>(msg))["module"], long_module);
}

TEST(LoggingFormat, TraceDepthAndKindPrefixTheFunctionColumn)
{
    const struct {
        logging::trace_kind kind;
        std::uint64_t depth;
        std::string prefix;
    } cases[] = {{logging::trace_kind::in, 3, "|||\\ "},
                 {logging::trace_kind::out, 0, "/ "},
                 {logging::trace_kind::inner, 1, "| "},
                 {logging::trace_kind::none, 0, ""}};
    for (const auto &c : cases) {
        const auto msg = logtest::message(
            logtest::payload("UI", "void f()", "m", logging::msg_type::text, c.kind, c.depth), "void f()");
        EXPECT_EQ(line<text_formatter>(msg).substr(29), text_line("", "UI", "inf", c.prefix + "void f()", "m"))
            << c.prefix;
    }
}

TEST(LoggingFormat, JsonMessageMovesToKpiInJsonLinesOnly)
{
    const std::string body = R"({"fps":60})";
    const auto msg = logtest::message(logtest::payload("UI", "void f()", body, logging::msg_type::json), "void f()");

    const json j = json::parse(line<json_formatter>(msg));
    EXPECT_EQ(j["message"], "");
    EXPECT_EQ(j["kpi_message"], json::parse(body));
    EXPECT_EQ(j["msg_type"], "json");
    EXPECT_TRUE(line<text_formatter>(msg).ends_with(" " + body + "\n"));

    const auto not_json = logtest::message(logtest::payload("UI", "void f()", "fps=60", logging::msg_type::json), "void f()");
    const json k = json::parse(line<json_formatter>(not_json));
    EXPECT_EQ(k["message"], "fps=60");
    EXPECT_TRUE(k["internal_error"].get<std::string>().starts_with("[set_kpi_message] json parse error: "));
}

TEST(LoggingFormat, PayloadThatIsNotJsonStillGivesALine)
{
    const auto msg = logtest::message("plain words", main_sig, spdlog::level::warn, logtest::at_us(sample_us));

    const json j = json::parse(line<json_formatter>(msg));
    const std::string error = j["internal_error"];
    EXPECT_TRUE(error.starts_with("[from_spdlog_msg] json parse error: ")) << error;
    EXPECT_EQ(j["module"], "");
    EXPECT_EQ(j["message"], "");
    EXPECT_EQ(j["trace_depth"], (json{{"depth", 0}, {"type", "none"}}));
    EXPECT_EQ(j["level"], "warning");
    EXPECT_EQ(j["thread_id"], 4242);
    EXPECT_EQ(j["func"], main_sig);
    EXPECT_EQ(j["timestamp"].get<std::string>().size(), 29u);

    EXPECT_EQ(line<text_formatter>(msg).substr(29), text_line("", "", "war", main_sig, error));
}
