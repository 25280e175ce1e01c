#include "core/base/util/string_helpers.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

TEST(StringHelpers, SplitDropsEmptyPieces)
{
    EXPECT_EQ(tcv::split_string(",a,,b,", ','), (Strings{"a", "b"}));
    EXPECT_EQ(tcv::split_string("", ','), Strings{});
    EXPECT_EQ(tcv::split_string(",,,", ','), Strings{});
    EXPECT_EQ(tcv::split_string("one", ','), Strings{"one"});
    EXPECT_EQ(tcv::split_string("a b", ','), Strings{"a b"});
}

TEST(StringHelpers, Join)
{
    EXPECT_EQ(tcv::join_strings({}, ','), "");
    EXPECT_EQ(tcv::join_strings({"one"}, ','), "one");
    EXPECT_EQ(tcv::join_strings({"a", "", "b"}, ';'), "a;;b");
}

TEST(StringHelpers, TrimsAsciiWhiteSpaceOnly)
{
    EXPECT_EQ(tcv::trim("   "), "");
    EXPECT_EQ(tcv::trim(" \t\n\v\f\rx y\r\n"), "x y");
    EXPECT_EQ(tcv::trim_end("  x  \n"), "  x");
    // A no-break space (C2 A0) is not white space in the C locale.
    EXPECT_EQ(tcv::trim("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");
}

TEST(StringHelpers, StartsWithAndEquals)
{
    EXPECT_FALSE(tcv::starts_with("Hello", "he", true));
    EXPECT_TRUE(tcv::starts_with("Hello", "he", false));
    EXPECT_TRUE(tcv::starts_with("Hello", "", true));
    EXPECT_TRUE(tcv::starts_with("", "", true));
    EXPECT_FALSE(tcv::starts_with("He", "Hello", false));

    EXPECT_TRUE(tcv::string_equals("ABC", "abc", false));
    EXPECT_FALSE(tcv::string_equals("ABC", "abc", true));
    EXPECT_FALSE(tcv::string_equals("abc", "abcd", false));
    // Only ASCII letters fold: "É" in UTF-8 does not equal "é".
    EXPECT_FALSE(tcv::string_equals("\xC3\x89", "\xC3\xA9", false));
    EXPECT_TRUE(tcv::string_equals(std::string("a\0b", 3), std::string("A\0B", 3), false));
}

} // namespace
