#include "core/base/util/base32.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text)
{
    return {text.begin(), text.end()};
}

std::string encode(std::span<const std::uint8_t> bytes, bool upper = false)
{
    std::string out;
    return tcv::base32_encode(bytes, out, upper);
}

TEST(Base32, KnownTexts)
{
    const auto abc = bytes_of("abc");
    EXPECT_EQ(encode(abc), "c5h66z");
    EXPECT_EQ(encode(abc, true), "C5H66Z");

    const uuids::uuid nil;
    EXPECT_EQ(encode(nil.as_bytes()), std::string(26, '0') + "z");
    EXPECT_EQ(encode(nil.as_bytes(), true), std::string(26, '0') + "Z");

    EXPECT_EQ(encode(bytes_of("")), "");
    EXPECT_EQ(encode(bytes_of("12345")).size(), 8u);
    EXPECT_EQ(encode(std::vector<std::uint8_t>(5, 0xff)), "wwwwwwww");
}

TEST(Base32, EncodeAppends)
{
    std::string out = "x-";
    const auto abc = bytes_of("abc");
    EXPECT_EQ(&tcv::base32_encode(abc, out, false), &out);
    EXPECT_EQ(out, "x-c5h66z");
}

TEST(Base32, RoundTripsEveryLengthInBothCases)
{
    std::mt19937 random(7);
    for (std::size_t length = 0; length <= 23; ++length) {
        std::vector<std::uint8_t> bytes(length);
        for (auto &b : bytes)
            b = std::uint8_t(random());
        for (bool upper : {false, true}) {
            const std::string text = encode(bytes, upper);
            EXPECT_EQ(text.size(), length / 5 * 8 + (length % 5 ? (length % 5 * 8 + 4) / 5 + 1 : 0));
            std::vector<std::uint8_t> decoded;
            EXPECT_EQ(tcv::base32_decode(text, decoded), text.size()) << text;
            EXPECT_EQ(decoded, bytes) << text;
        }
    }
}

TEST(Base32, DecodeAcceptsMixedCaseAndAppends)
{
    std::vector<std::uint8_t> out = {9};
    EXPECT_EQ(tcv::base32_decode("C5h66Z", out), 6u);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{9, 'a', 'b', 'c'}));
}

TEST(Base32, DecodeStopsAtTheFirstBadCharacter)
{
    struct Case {
        std::string text;
        std::size_t stop;
        std::size_t bytes; // decoded before the stop
    };
    const Case cases[] = {
        {"c5h6u6z", 4, 0},           // "u" is not in the alphabet
        {"c5h66x", 5, 0},            // "x" invalid where the terminator belongs
        {"c5 66z", 2, 0},            // blank
        {"0000000y", 7, 0},          // invalid eighth character of a whole group
        {"00000000z", 8, 5},         // lone terminator after a whole group
        {"00z00000", 2, 0},          // terminator in the middle of a group
        {"0000000z", 8, 4},          // 7 characters + terminator: 4 bytes
        {"0000000z00", 8, 4},        // ... and decoding stops after that group
        {"000z", 3, 0},              // 3 data characters are no partial group
        {"0000", 3, 0},              // no terminator
        {"00000000y", 8, 5},
        {"0z0z", 1, 0},
    };
    for (const Case &c : cases) {
        std::vector<std::uint8_t> out;
        EXPECT_EQ(tcv::base32_decode(c.text, out), c.stop) << c.text;
        EXPECT_EQ(out.size(), c.bytes) << c.text;
    }
}

TEST(Base32, UuidFromText)
{
    const uuids::uuid id = *uuids::uuid::from_string("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    std::string lower;
    std::string upper;
    tcv::base32_encode(id.as_bytes(), lower, false);
    tcv::base32_encode(id.as_bytes(), upper, true);
    EXPECT_EQ(lower.size(), 27u);
    EXPECT_EQ(tcv::uuid_from_base32(lower), id);
    EXPECT_EQ(tcv::uuid_from_base32(upper), id);

    const std::string bad[] = {
        lower.substr(0, 26),                       // no terminator
        lower.substr(0, 24) + "z",                 // 15 bytes
        lower + "0",                               // text after the end
        lower.substr(0, 5) + "u" + lower.substr(6), // invalid character
        lower.substr(0, 8) + "z" + lower.substr(8), // terminator in the middle
        "",
    };
    for (const std::string &text : bad)
        EXPECT_TRUE(tcv::uuid_from_base32(text).is_nil()) << text;
}

} // namespace
