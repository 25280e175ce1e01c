#include "core/base/util/version.h"

#include <gtest/gtest.h>

namespace {

TEST(Version, Parse)
{
    EXPECT_EQ(tcv::parse_version("6.9.0.21000"), (tcv::Version{6, 9, 0, 21000}));
    EXPECT_EQ(tcv::parse_version("2"), (tcv::Version{2, 0, 0, 0}));
    EXPECT_EQ(tcv::parse_version("1.2.3.4.5"), (tcv::Version{1, 2, 3, 4}));
    EXPECT_EQ(tcv::parse_version("2.1.0-beta"), (tcv::Version{2, 1, 0, 0}));
    EXPECT_EQ(tcv::parse_version("beta"), std::nullopt);
    EXPECT_EQ(tcv::parse_version(""), std::nullopt);
}

TEST(Version, CompareTable)
{
    struct Case {
        const char *a;
        const char *b;
        int expected;
    };
    const Case cases[] = {
        {"1.2", "1.2.0", 0},   {"1.10", "1.9", 1},     {"1.9", "1.10", -1}, {"", "0.0", 0},
        {"", "1", -1},         {"abc", "", 0},         {"2.0", "2", 0},     {"1.2", "1.2.1", -1},
        {"2.1.0-beta", "2.1", 0}, {"6.7.0", "6.6.99", 1}, {"10", "9.9.9", 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(tcv::compare_versions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(tcv::compare_versions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

} // namespace
