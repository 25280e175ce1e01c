#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/profiles/naming.h"

namespace {

using names = std::vector<std::string>;
using tcv::profiles::make_copy_name;
using tcv::profiles::make_new_umbrella_name;

TEST(ProfileNaming, NewProfileNames)
{
    struct Case {
        names existing;
        bool default_name;
        std::string expected;
    };
    const Case cases[] = {
        {{}, false, "Default Profile"},
        {{}, true, "Default Profile"},
        {{"Default Profile"}, false, "Profile 1"},
        {{"Default Profile"}, true, "Default Profile"}, // the flag does not look at the list
        {{"Profile 1", "Profile 3"}, false, "Profile 2"},
        {{"Profile 1", "Profile 2", "Profile 3"}, false, "Profile 4"},
        {{"Profile 01", "profile 1"}, false, "Profile 1"}, // compared exactly
    };
    for (const auto &c : cases)
        EXPECT_EQ(make_new_umbrella_name(c.existing, c.default_name), c.expected)
            << testing::PrintToString(c.existing) << " flag " << c.default_name;
}

TEST(ProfileNaming, CopyNames)
{
    struct Case {
        names existing;
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {{}, "Gaming", "Gaming"},
        {{"Gaming"}, "Gaming", "Gaming copy"},
        {{"Gaming", "Gaming copy"}, "Gaming", "Gaming copy 1"},
        {{"Gaming", "Gaming copy", "Gaming copy 1"}, "Gaming", "Gaming copy 2"},
        // copying a copy starts again from the base name
        {{"Gaming copy 2"}, "Gaming copy 2", "Gaming"},
        {{"Gaming", "Gaming copy", "Gaming copy 1"}, "Gaming copy 1", "Gaming copy 2"},
        // the word goes wherever it stands, inside a longer word and more than once
        {{}, "Photocopy Setup", "Photo Setup"},
        {{}, "copy A copy 3 B", " A B"},
        {{}, "copy", ""},
        {{""}, "copy", " copy"},
        // the word is matched with its case
        {{"Copy"}, "Copy", "Copy copy"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(make_copy_name(c.existing, c.name), c.expected)
            << "'" << c.name << "' among " << testing::PrintToString(c.existing);
}

} // namespace
