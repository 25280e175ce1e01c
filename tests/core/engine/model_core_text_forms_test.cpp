#include <array>
#include <string>

#include <gtest/gtest.h>

#include "core/model/dom/address_text.h"
#include "core/base/util/base32.h"

namespace {

constexpr std::array<std::uint8_t, 16> sample_bytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                                    0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
const uuids::uuid sample{sample_bytes};
const std::string lower = "00112233-4455-6677-8899-aabbccddeeff";
const std::string upper = "00112233-4455-6677-8899-AABBCCDDEEFF";

std::string base32_of(const uuids::uuid &id, bool upper_case)
{
    std::string text;
    tcv::base32_encode(id.as_bytes(), text, upper_case);
    return text;
}

} // namespace

TEST(ModelCoreTextForms, UuidTexts)
{
    EXPECT_EQ(tcv::uuid_to_string(sample_bytes, false), lower);
    EXPECT_EQ(tcv::uuid_to_string(sample_bytes, true), upper);
    EXPECT_EQ(tcv::uuid_to_string(uuids::uuid().as_bytes(), false), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(tcv::uuid_to_upper_string(sample), upper);
    EXPECT_EQ(tcv::uuid_to_upper_string(uuids::uuid()), "");
}

TEST(ModelCoreTextForms, UuidsFromFileNames)
{
    EXPECT_EQ(tcv::uuid_from_stem("/root/" + upper + ".taProfile"), sample);
    EXPECT_EQ(tcv::uuid_from_stem("{" + lower + "}"), sample);
    EXPECT_TRUE(tcv::uuid_from_stem("Profiles").is_nil());
    EXPECT_TRUE(tcv::uuid_from_stem(upper + ".x.taProfile").is_nil());

    EXPECT_EQ(tcv::uuid_from_base32_stem("/root/" + base32_of(sample, true)), sample);
    EXPECT_TRUE(tcv::uuid_from_base32_stem(base32_of(sample, true).substr(0, 20)).is_nil());
}

TEST(ModelCoreTextForms, PageFoldersPassOnlyInTheirCanonicalForm)
{
    struct Case {
        std::string name;
        bool v10, v20, v30;
    };
    const std::string nil = "00000000-0000-0000-0000-000000000000";
    const Case cases[] = {
        {upper + ".taProfile", true, false, false},
        {lower + ".taProfile", false, false, false},
        {upper, false, false, true},
        {lower, false, false, false},
        {"{" + upper + "}", false, false, false},
        {base32_of(sample, true), false, true, false},
        {base32_of(sample, false), false, false, false},
        {nil + ".taProfile", false, false, false},
        {nil, false, false, false},
    };
    for (const auto &c : cases) {
        const auto path = std::filesystem::path("/root/Profiles") / c.name;
        EXPECT_EQ(tcv::is_page_folder_v10(path), c.v10) << c.name;
        EXPECT_EQ(tcv::is_page_folder_v20(path), c.v20) << c.name;
        EXPECT_EQ(tcv::is_page_folder_v30(path), c.v30) << c.name;
    }
}

TEST(ModelCoreTextForms, AddressTextWithContainerPath)
{
    tcv::Address address;
    address.device_id = "ABC";
    address.controller = tcv::Controller::Keypad;
    address.coordinates = {2, 0};
    address.path = {3, 0};
    EXPECT_EQ(tcv::to_string(address), "ABC//{undefined}//Keypad//(2,0)//3//0");
}
