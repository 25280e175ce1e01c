#include "core/base/util/json_values.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

struct IntCase {
    const char *name;
    json member; // null here means "member missing" when absent is set
    bool absent;
    std::optional<int> expected;
};

class JsonIntMember : public testing::TestWithParam<IntCase> {};

TEST_P(JsonIntMember, ReadsLenientlyOrFallsBack)
{
    const IntCase &c = GetParam();
    json object = json::object({{"other", 1}});
    if (!c.absent)
        object["Value"] = c.member;
    EXPECT_EQ(tcv::json_int_or_string_value(object, "Value"), c.expected);
    EXPECT_EQ(tcv::json_int_value(object, "Value", -99), c.expected.value_or(-99));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonIntMember,
    testing::Values(IntCase{"missing", nullptr, true, std::nullopt},
                    IntCase{"integer", 42, false, 42},
                    IntCase{"negative", -7, false, -7},
                    IntCase{"unsigned", json(std::uint64_t(12)), false, 12},
                    IntCase{"fraction_cut", 3.7, false, 3},
                    IntCase{"negative_fraction_cut", -3.7, false, -3},
                    IntCase{"text", "42", false, 42},
                    IntCase{"text_with_blanks_sign_suffix", "  -12px", false, -12},
                    IntCase{"text_not_a_number", "abc", false, std::nullopt},
                    IntCase{"empty_text", "", false, std::nullopt},
                    IntCase{"text_overflow", "99999999999", false, std::nullopt},
                    // Out-of-range numbers must not wrap around or hit undefined conversions.
                    IntCase{"integer_overflow", json(std::int64_t(4294967297)), false, std::nullopt},
                    IntCase{"unsigned_overflow", json(std::uint64_t(1) << 63), false, std::nullopt},
                    IntCase{"float_overflow", 1e300, false, std::nullopt},
                    IntCase{"int_max", 2147483647, false, 2147483647},
                    IntCase{"null", nullptr, false, std::nullopt},
                    IntCase{"boolean", true, false, std::nullopt},
                    IntCase{"array", json::array({1}), false, std::nullopt},
                    IntCase{"object", json::object({{"a", 1}}), false, std::nullopt}),
    [](const testing::TestParamInfo<IntCase> &info) { return std::string(info.param.name); });

TEST(JsonValues, NonObjectValuesGiveTheFallback)
{
    for (const json &value : {json(nullptr), json(5), json("x"), json::array({1, 2})}) {
        EXPECT_EQ(tcv::json_int_value(value, "a", 8), 8);
        EXPECT_EQ(tcv::json_int_or_string_value(value, "a"), std::nullopt);
        EXPECT_EQ(tcv::json_string_value(value, "a", "dflt"), "dflt");
        EXPECT_EQ(tcv::json_optional_string(value, "a"), std::nullopt);
        EXPECT_EQ(tcv::json_optional_path(value, "a"), std::nullopt);
    }
}

TEST(JsonValues, StringMembers)
{
    const json object = {{"path", "Images\\icon.png"},
                         {"empty", ""},
                         {"number", 5},
                         {"text", "a\\b"},
                         {"zero", std::string("a\\b\0tail", 8)}};

    EXPECT_EQ(tcv::json_string_value(object, "path", "d"), "Images/icon.png");
    EXPECT_EQ(tcv::json_string_value(object, "empty", "d"), "");
    EXPECT_EQ(tcv::json_string_value(object, "number", "d\\x"), "d\\x");
    EXPECT_EQ(tcv::json_string_value(object, "missing", "d"), "d");
    EXPECT_EQ(tcv::json_string_value(object, "zero", "d"), "a/b");

    EXPECT_EQ(tcv::json_optional_string(object, "text"), "a\\b");
    EXPECT_EQ(tcv::json_optional_string(object, "empty"), std::nullopt);
    EXPECT_EQ(tcv::json_optional_string(object, "number"), std::nullopt);
    EXPECT_EQ(tcv::json_optional_string(object, "missing"), std::nullopt);

    EXPECT_EQ(tcv::json_optional_path(object, "path"), "Images/icon.png");
    EXPECT_EQ(tcv::json_optional_path(object, "zero"), "a/b");
    EXPECT_EQ(tcv::json_optional_path(object, "empty"), std::nullopt);
    EXPECT_EQ(tcv::json_optional_path(object, "number"), std::nullopt);
}

} // namespace
