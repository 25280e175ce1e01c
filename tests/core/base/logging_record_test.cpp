#include "core/base/logging/record.h"

#include <gtest/gtest.h>

using logging::details::from_spdlog_msg;
using logging::details::log_record;
using logging::details::set_kpi_message;
using logging::details::to_json_text;
using nlohmann::json;

TEST(LoggingRecord, DefaultRecordHasAllElevenKeysInSortedOrder)
{
    EXPECT_EQ(to_json_text(log_record{}),
              R"({"func":"","internal_error":"","kpi_message":null,"level":"","message":"","module":"",)"
              R"("msg_type":"text","skipped":{"duration":0,"skip_counter":0,"unit":"microseconds"},)"
              R"("thread_id":0,"timestamp":"","trace_depth":{"depth":0,"type":"none"}})");
}

TEST(LoggingRecord, EveryFieldSurvivesTheRoundTrip)
{
    log_record r;
    r.timestamp = "2024-03-05T09:07:02.045+01:00";
    r.thread_id = 18446744073709551615ull;
    r.module = "Profiles";
    r.func = "void f(int)";
    r.trace_depth = {logging::trace_kind::out, 7};
    r.level = "debug";
    r.message = "Grüße ✓";
    r.internal_error = "oops";
    r.kpi_message = json{{"k", {1, 2}}};
    r.msg_type = logging::msg_type::json;
    r.skipped = {3, -4, "ms"};

    const std::string text = to_json_text(r);
    EXPECT_NE(text.find("\"message\":\"Grüße ✓\""), std::string::npos) << "non-ASCII stays UTF-8";
    EXPECT_EQ(text.find("\\u"), std::string::npos);
    const log_record back = from_spdlog_msg(text);
    EXPECT_EQ(to_json_text(back), text);
    EXPECT_EQ(back.trace_depth.type, logging::trace_kind::out);
    EXPECT_EQ(back.msg_type, logging::msg_type::json);
}

TEST(LoggingRecord, TextThatIsNotUtf8CannotBeSerialised)
{
    log_record r;
    r.message = "ab\xff";
    const std::string text = to_json_text(r);
    EXPECT_TRUE(text.starts_with("[json_formatter] json parse error: ")) << text;
    EXPECT_NE(text.find("invalid UTF-8"), std::string::npos) << text;
}

TEST(LoggingRecord, LenientReadingOfMissingKeysUnknownNamesAndNull)
{
    for (const char *payload : {"null", "{}", R"({"trace_depth":{"type":"sideways"},"msg_type":"xml"})"}) {
        const log_record r = from_spdlog_msg(payload);
        EXPECT_EQ(to_json_text(r), to_json_text(log_record{})) << payload;
    }
    const log_record partial = from_spdlog_msg(R"({"module":"UI","skipped":{"skip_counter":2}})");
    EXPECT_EQ(partial.module, "UI");
    EXPECT_EQ(partial.skipped.skip_counter, 2u);
    EXPECT_EQ(partial.skipped.unit, "microseconds");
    EXPECT_EQ(partial.msg_type, logging::msg_type{});
}

TEST(LoggingRecord, BadPayloadGivesDefaultRecordWithReason)
{
    for (const char *payload :
         {"not json", "", "42", "[1,2]", R"({"module":"UI","message":5})", R"({"trace_depth":{"type":1}})",
          R"({"trace_depth":3})", R"({"msg_type":null})", R"({"thread_id":"7"})", "{} // comment"}) {
        const log_record r = from_spdlog_msg(payload);
        EXPECT_TRUE(r.internal_error.starts_with("[from_spdlog_msg] json parse error: ")) << payload;
        EXPECT_EQ(r.module, "") << payload << ": nothing read before the failure survives";
        EXPECT_EQ(r.message, "") << payload;
    }
}

TEST(LoggingRecord, KpiMessageTakesJsonTextOrExplainsWhyNot)
{
    log_record ok;
    ok.message = R"({"fps":60,"name":"x"})";
    set_kpi_message(ok);
    EXPECT_EQ(ok.message, "");
    EXPECT_EQ(ok.kpi_message, (json{{"fps", 60}, {"name", "x"}}));
    EXPECT_EQ(ok.internal_error, "");

    log_record bad;
    bad.message = "fps=60";
    set_kpi_message(bad);
    EXPECT_EQ(bad.message, "fps=60");
    EXPECT_TRUE(bad.kpi_message.is_null());
    EXPECT_TRUE(bad.internal_error.starts_with("[set_kpi_message] json parse error: ")) << bad.internal_error;
}
