#include <fstream>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "core/base/util/application_information.h"

namespace {

// VERSION_ID of the system's os-release file, read independently of Qt; empty when absent.
std::string os_release_version()
{
    for (const char *path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            if (!line.starts_with("VERSION_ID="))
                continue;
            std::string value = line.substr(11);
            std::erase(value, '"');
            return value;
        }
    }
    return {};
}

} // namespace

TEST(ApplicationInformationOs, VersionHasThreeNumbersFromTheSystemRelease)
{
    const std::string version = OVQTApplicationInformation::GetOSVersion();
    EXPECT_TRUE(std::regex_match(version, std::regex(R"(\d+\.\d+\.\d+)"))) << version;

    std::string expected = os_release_version();
    if (expected.empty())
        GTEST_SKIP() << "the system names no release version";
    // "12" and "12.4" both read as three numbers with the missing ones 0.
    for (auto dots = std::count(expected.begin(), expected.end(), '.'); dots < 2; ++dots)
        expected += ".0";
    EXPECT_EQ(version, expected);
}
