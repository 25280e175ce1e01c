#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/dom/folder_link.h"
#include "core/model/dom/folder_names.h"
#include "core/base/util/base32.h"

using namespace tcv;

namespace {

const uuids::uuid sample = *uuids::uuid::from_string("00112233-4455-6677-8899-aabbccddeeff");
const std::string upper = "00112233-4455-6677-8899-AABBCCDDEEFF";
const std::string lower = "00112233-4455-6677-8899-aabbccddeeff";

std::string base32_name(bool upper_case)
{
    std::string text;
    base32_encode(sample.as_bytes(), text, upper_case);
    return text;
}

} // namespace

TEST(DomFolderNames, UuidsFromNames)
{
    EXPECT_EQ(uuid_from_path("/p/Profiles/" + upper + ".taProfile"), sample);
    EXPECT_EQ(uuid_from_path(lower), sample);
    EXPECT_EQ(uuid_from_path("{" + lower + "}.taProfile"), sample);
    EXPECT_TRUE(uuid_from_path("Profiles").is_nil());
    EXPECT_TRUE(uuid_from_path(upper + ".x.taProfile").is_nil());

    EXPECT_EQ(uuid_from_base32_path("/p/Profiles/" + base32_name(true)), sample);
    EXPECT_EQ(uuid_from_base32_path(base32_name(false)), sample);
    EXPECT_TRUE(uuid_from_base32_path(base32_name(true).substr(0, 26)).is_nil());
    EXPECT_TRUE(uuid_from_base32_path("ABC").is_nil());
}

TEST(DomFolderNames, OnlyCanonicalNamesPass)
{
    struct Case {
        std::string name;
        bool profile_v10, page_v30, page_v20;
    };
    const std::string nil_text = "00000000-0000-0000-0000-000000000000";
    const Case cases[] = {
        {upper + ".taProfile", true, false, false},
        {lower + ".taProfile", false, false, false},
        {"{" + upper + "}.taProfile", false, false, false},
        {upper + ".taprofile", false, false, false},
        {upper, false, true, false},
        {lower, false, false, false},
        {base32_name(true), false, false, true},
        {base32_name(false), false, false, false},
        {base32_name(true) + ".taProfile", false, false, false},
        {nil_text + ".taProfile", false, false, false},
        {nil_text, false, false, false},
        {"", false, false, false},
    };
    for (const auto &c : cases) {
        const auto entry = std::filesystem::path("/data/Profiles") / c.name;
        EXPECT_EQ(is_uuid_profile_folder(entry), c.profile_v10) << c.name;
        EXPECT_EQ(is_uuid_page_folder(entry), c.page_v30) << c.name;
        EXPECT_EQ(is_base32_page_folder(entry), c.page_v20) << c.name;
    }
}

TEST(DomFolderNames, FolderActionLink)
{
    dom::Action folder("com.orvane.tactiva.profile.openchild");
    const std::pair<nlohmann::json, uuids::uuid> cases[] = {
        {{{"ProfileUUID", lower}}, sample},
        {{{"ProfileUUID", upper}}, sample},
        {{{"ProfileUUID", "not a uuid"}}, {}},
        {{{"ProfileUUID", 5}}, {}},
        {{{"Other", lower}}, {}},
        {nlohmann::json::array({lower}), {}},
        {nullptr, {}},
    };
    for (const auto &[settings, expected] : cases) {
        folder.Settings = settings;
        EXPECT_EQ(folder_profile_uuid(folder), expected) << settings.dump();
    }
}
