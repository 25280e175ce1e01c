#include "core/base/util/path_helpers.h"
#include "core/base/util/str.h"
#include "core/base/util/thread_priority.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct WildcardCase {
    const char *text;
    const char *pattern;
    bool case_sensitive;
    bool expected;
};

TEST(StrWildcard, MatchesTable)
{
    const WildcardCase cases[] = {
        {"notes.txt", "*.txt", true, true},
        {"notes.txt.bak", "*.txt", true, false},
        {"abc", "a?c", true, true},
        {"ac", "a?c", true, false},
        {"", "*", true, true},
        {"", "**", true, true},
        {"", "", true, true},
        {"a", "", true, false},
        {"", "?", true, false},
        {"abcbc", "a*c", true, true}, // the star must be retried past the first "c"
        {"ab", "a", true, false},
        {"mississippi", "m*iss*ppi", true, true},
        {"mississippi", "m*iss*ppx", true, false},
        {"abc", "*?", true, true},
        {"ab", "*b*", true, true},
        {"Safari.APP", "*.app", true, false},
        {"Safari.APP", "*.app", false, true},
        {"a*b", "a*b", true, true}, // no escapes: "*" in the text is an ordinary byte
        {"a.b", "a[.]b", true, false}, // no character classes
    };
    for (const auto &c : cases) {
        EXPECT_EQ(orv::str::wildcard_match(c.text, c.pattern, c.case_sensitive), c.expected)
            << "text '" << c.text << "' pattern '" << c.pattern << "' case_sensitive " << c.case_sensitive;
    }
}

struct SplitCase {
    const char *text;
    bool keep_empty;
    std::vector<std::string> expected;
};

TEST(StrSplit, CutsAtEveryDelimiter)
{
    const SplitCase cases[] = {
        {"a,b,c", false, {"a", "b", "c"}},
        {"a,,b,", false, {"a", "b"}},
        {"a,,b,", true, {"a", "", "b", ""}},
        {",a", true, {"", "a"}},
        {",", false, {}},
        {",", true, {"", ""}},
        {"", true, {}},
        {"abc", false, {"abc"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orv::str::split(c.text, ',', c.keep_empty), c.expected) << "'" << c.text << "' " << c.keep_empty;
}

TEST(StrJoin, KeepsEmptyParts)
{
    EXPECT_EQ(orv::str::join({"a", "", "b"}, ','), "a,,b");
    EXPECT_EQ(orv::str::join({"a", "b"}, std::string_view(", ")), "a, b");
    EXPECT_EQ(orv::str::join({}, ','), "");
    EXPECT_EQ(orv::str::join({"only"}, std::string_view("--")), "only");
}

TEST(StrTrim, ReturnsViewIntoSameCharacters)
{
    const std::string text = " \t a b \n";
    const auto trimmed = orv::str::trim(text);
    EXPECT_EQ(trimmed, "a b");
    EXPECT_EQ(trimmed.data(), text.data() + 3);
    EXPECT_TRUE(orv::str::trim("   \t\n").empty());
    EXPECT_TRUE(orv::str::trim("").empty());
}

TEST(StrCompare, CaseFlagMeansCaseSensitive)
{
    using namespace orv::str;
    EXPECT_TRUE(has_suffix("Safari.APP", ".app", false));
    EXPECT_FALSE(has_suffix("Safari.APP", ".app", true));
    EXPECT_FALSE(has_suffix("app", ".app", false)); // suffix longer than the text
    EXPECT_TRUE(has_suffix("x", "", true));
    EXPECT_TRUE(has_prefix("Hello world", "HELLO", false));
    EXPECT_FALSE(has_prefix("Hello world", "HELLO", true));
    EXPECT_FALSE(has_prefix("He", "Hello", false));
    EXPECT_TRUE(has_prefix("", "", true));
    EXPECT_TRUE(is_equal("Tactiva", "tACTIVA", false));
    EXPECT_FALSE(is_equal("Tactiva", "tACTIVA", true));
    EXPECT_FALSE(is_equal("abc", "abcd", false));
}

TEST(StrAppendUtf8, EncodesAndStopsAtInvalidCodePoints)
{
    const std::vector<char32_t> points{0x41, 0xE9, 0x20AC, 0x1F600};
    std::string out = "x";
    EXPECT_EQ(append_utf8(points.begin(), points.end(), out), points.end());
    EXPECT_EQ(out, "x\x41\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");

    const std::uint32_t with_surrogate[] = {0x61, 0xD800, 0x62};
    out.clear();
    EXPECT_EQ(append_utf8(std::begin(with_surrogate), std::end(with_surrogate), out), with_surrogate + 1);
    EXPECT_EQ(out, "a");

    const std::uint32_t too_large[] = {0x110000};
    out.clear();
    EXPECT_EQ(append_utf8(std::begin(too_large), std::end(too_large), out), too_large);
    EXPECT_TRUE(out.empty());
}

TEST(PathHelpers, StripTrailingSeparators)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/Applications/Some.app/", "/Applications/Some.app"},
        {"/Applications//Some.app", "/Applications/Some.app"},
        {"a///", "a"},
        {"relative/dir", "relative/dir"},
        {"/", "/"},
        {"", ""},
    };
    for (const auto &[in, expected] : cases)
        EXPECT_EQ(strip_trailing_separators(in).string(), expected) << in;
}

TEST(PathHelpers, SamePathLexical)
{
    EXPECT_TRUE(zeroconf::same_path("", "", true));
    EXPECT_FALSE(zeroconf::same_path("", "/a", true));
    EXPECT_TRUE(zeroconf::same_path("/a/b", "/a/b", true));
    EXPECT_FALSE(zeroconf::same_path("/a/b", "/a/b/c", true));
    EXPECT_FALSE(zeroconf::same_path("/a/b/c", "/a/b", true));
    EXPECT_FALSE(zeroconf::same_path("/Users/x/App.app", "/users/X/app.app", true));
}

TEST(PathHelpers, SamePathFollowsTheFileSystemUnlessLexical)
{
    testsupport::TempDir dir;
    testsupport::write_file(dir / "real" / "file.txt", "x");
    fs::create_directory_symlink(dir / "real", dir / "alias");
    EXPECT_TRUE(zeroconf::same_path(dir / "alias" / "file.txt", dir / "real" / "file.txt", false));
    EXPECT_FALSE(zeroconf::same_path(dir / "alias" / "file.txt", dir / "real" / "file.txt", true));
    EXPECT_FALSE(zeroconf::same_path(dir / "alias" / "file.txt", dir / "real" / "other.txt", false));
    EXPECT_FALSE(zeroconf::same_path(dir / "alias", dir / "real" / "file.txt", false));
}

TEST(ThreadPriority, LevelsSpreadOverThePolicyRange)
{
    using orv::threads::detail::priority_for_level;
    const std::pair<int, int> cases[] = {{0, 15}, {1, 20}, {2, 25}, {3, 31}, {6, 47}, {9, 47}, {-1, 15}, {1 << 30, 47}};
    for (const auto &[level, expected] : cases)
        EXPECT_EQ(priority_for_level(15, 47, level), expected) << "level " << level;
    EXPECT_EQ(priority_for_level(0, 0, 3), 0);
}

TEST(ThreadPriority, AppliesWithinTheCurrentPolicy)
{
    std::thread([] {
        EXPECT_EQ(set_thread_priority(6), 0);
        int policy = 0;
        sched_param param{};
        ASSERT_EQ(pthread_getschedparam(pthread_self(), &policy, &param), 0);
        EXPECT_EQ(param.sched_priority, sched_get_priority_max(policy));
    }).join();
}

} // namespace
