#include "core/base/util/bounded_json.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/hostile_json.h"
#include "support/test_support.h"

namespace {

using nlohmann::json;
using testsupport::nested_json;

// Brackets inside strings, escaped quotes among them, and a document shaped like a manifest.
std::string string_heavy(int depth)
{
    std::string text = R"({"Name":"[[[{{{\"[[[","Settings":)";
    text += nested_json(depth - 1, '[', R"("}}}]]] \\\" {{{")");
    text += "}";
    return text;
}

struct DepthCase {
    const char *name;
    std::string text;
    bool accepted;
};

class BoundedJsonDepth : public testing::TestWithParam<DepthCase> {};

TEST_P(BoundedJsonDepth, RefusesOnlyWhatIsTooDeep)
{
    const auto &c = GetParam();
    std::string error;
    const auto value = tcv::parse_bounded_json(c.text, &error);
    EXPECT_EQ(value.has_value(), c.accepted) << error;
    if (c.accepted) {
        EXPECT_TRUE(error.empty());
        EXPECT_EQ(*value, json::parse(c.text));
    } else {
        EXPECT_NE(error.find("nested deeper than 64 levels"), std::string::npos) << error;
    }
    if (c.accepted)
        EXPECT_NO_THROW(tcv::parse_bounded_json(c.text));
    else
        EXPECT_THROW(tcv::parse_bounded_json(c.text), json::parse_error);
}

constexpr int limit = tcv::limits::json_depth;

INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedJsonDepth,
    testing::Values(DepthCase{"array_bomb", nested_json(100000, '['), false},
                    DepthCase{"object_bomb", nested_json(100000, '{'), false},
                    DepthCase{"unclosed_bomb", std::string(100000, '['), false},
                    DepthCase{"string_heavy_bomb", string_heavy(100000), false},
                    DepthCase{"array_at_limit", nested_json(limit, '['), true},
                    DepthCase{"object_at_limit", nested_json(limit, '{'), true},
                    DepthCase{"array_one_over", nested_json(limit + 1, '['), false},
                    DepthCase{"string_heavy_at_limit", string_heavy(limit), true},
                    DepthCase{"brackets_in_strings_only", "[\"" + std::string(1000, '[') + "\"]", true}),
    [](const auto &info) { return info.param.name; });

TEST(BoundedJson, SyntaxErrorsNameThePlaceButNeverTheText)
{
    const std::string secret = "sk_live_SECRET";
    for (const std::string &text : {"{\"a\":\n  " + secret + "}", "{\"a\":\n \"" + secret, std::string("[1, 2,\n ]")}) {
        std::string error;
        EXPECT_FALSE(tcv::parse_bounded_json(text, &error));
        EXPECT_NE(error.find("at line 2"), std::string::npos) << error;
        EXPECT_EQ(error.find("SECRET"), std::string::npos) << error;
        EXPECT_EQ(error.find("sk_live"), std::string::npos) << error;
        try {
            tcv::parse_bounded_json(text);
            ADD_FAILURE() << "no exception for " << text;
        } catch (const json::parse_error &e) {
            EXPECT_EQ(std::string(e.what()).find("SECRET"), std::string::npos) << e.what();
        }
    }
}

// The library reports a number too large for a double as another kind of error, quoting it.
TEST(BoundedJson, NumbersOutOfRangeAreRefusedWithoutQuotingThem)
{
    const std::string text = R"({"a": 4444444e4444444})";
    std::string error;
    EXPECT_FALSE(tcv::parse_bounded_json(text, &error));
    EXPECT_EQ(error, "JSON number out of range");
    try {
        tcv::parse_bounded_json(text);
        ADD_FAILURE() << "no exception";
    } catch (const json::parse_error &e) {
        EXPECT_EQ(std::string(e.what()).find("4444"), std::string::npos) << e.what();
    }
}

TEST(BoundedJson, EmptyAndCommentedTextIsRefused)
{
    std::string error;
    EXPECT_FALSE(tcv::parse_bounded_json("", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(tcv::parse_bounded_json("// note\n{}", nullptr));
}

TEST(BoundedJsonFile, ReadsARegularFileWithinTheBound)
{
    testsupport::TempDir dir;
    testsupport::write_file(dir / "a.json", R"({"a":[1,2]})");
    EXPECT_EQ(tcv::read_bounded_json_file(dir / "a.json"), json({{"a", {1, 2}}}));
    EXPECT_EQ(tcv::read_bounded_file(dir / "a.json", 11), R"({"a":[1,2]})");
}

TEST(BoundedJsonFile, RefusesWhatIsNotARegularFileOrTooLarge)
{
    testsupport::TempDir dir;
    testsupport::write_file(dir / "big.json", std::string(100, ' ') + "{}");
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

    EXPECT_THROW(tcv::read_bounded_file(dir / "big.json", 50), std::ios_base::failure);
    EXPECT_THROW(tcv::read_bounded_file(dir / "missing.json"), std::ios_base::failure);
    EXPECT_THROW(tcv::read_bounded_file(dir / "folder"), std::ios_base::failure);
    // Opening a FIFO with no writer would block: it must be refused before any open.
    EXPECT_THROW(tcv::read_bounded_file(dir / "fifo"), std::ios_base::failure);
}

} // namespace
