#include "platform/lzfse.h"
#include "platform/lzfse_lzvn.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using tcv::platform::lzfse_decode_buffer;
using tcv::platform::lzfse_encode_buffer;

Bytes to_bytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

Bytes random_bytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto &b : out)
        b = std::uint8_t(rng());
    return out;
}

// Key-image-like pixels: flat areas, gradients and a few noisy rows, BGRA.
Bytes pixels(std::size_t width, std::size_t height)
{
    Bytes out;
    std::mt19937 rng(7);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const bool noisy = y % 17 == 3;
            out.push_back(std::uint8_t(noisy ? rng() : x * 3));
            out.push_back(std::uint8_t(y < height / 2 ? 40 : y / 8));
            out.push_back(std::uint8_t(x < width / 3 ? 200 : 10));
            out.push_back(255);
        }
    }
    return out;
}

// A chunk of random bytes repeated, across zero filler, at distances that need each distance
// form, and once beyond the match window.
Bytes repeats_at_distances()
{
    constexpr std::size_t chunk_size = 1000;
    const Bytes chunk = random_bytes(chunk_size, 1);
    Bytes out = chunk;
    for (std::size_t distance : {1200u, 3000u, 40000u, 70000u}) {
        out.resize(out.size() + distance - chunk_size, 0);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

Bytes compress(const Bytes &in, void *scratch = nullptr)
{
    Bytes out(in.size() + in.size() / 8 + 64);
    out.resize(lzfse_encode_buffer(out.data(), out.size(), in.data(), in.size(), scratch));
    return out;
}

void append(Bytes &to, std::initializer_list<std::uint8_t> bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

std::string block_kind(const Bytes &stream, std::size_t offset)
{
    return std::string(reinterpret_cast<const char *>(stream.data()) + offset, 4);
}

struct RoundTripCase {
    const char *name;
    Bytes data;
    bool compressible;
};

TEST(LzfseTest, RoundTripsThroughItsDecoder)
{
    const std::string text =
        "The quick brown fox jumps over the lazy dog. The quick brown cat naps. ";
    std::string long_text;
    for (int i = 0; i < 40; ++i)
        long_text += text + std::to_string(i);

    const std::vector<RoundTripCase> cases = {
        {"empty", {}, false},
        {"one byte", to_bytes("a"), false},
        {"seven bytes", to_bytes("abcdefg"), false},
        {"text", to_bytes(long_text), true},
        {"flat key", Bytes(72 * 72 * 4, 0x80), true},
        {"key pixels", pixels(144, 144), true},
        {"distances", repeats_at_distances(), true},
        {"random", random_bytes(100000, 3), false},
        {"several blocks", Bytes(3 * 1024 * 1024 + 5, 0), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes stream = compress(c.data);
        ASSERT_GE(stream.size(), 4u);
        EXPECT_EQ(block_kind(stream, stream.size() - 4), "bvx$");
        if (!c.data.empty()) {
            EXPECT_EQ(block_kind(stream, 0), c.compressible ? "bvxn" : "bvx-");
        }
        if (c.compressible) {
            EXPECT_LT(stream.size(), c.data.size() / 2);
        }
        if (std::string_view(c.name) == "distances") {
            // Zero runs cost about 900 bytes; every copy that was not found as a match 1000 more.
            // Only the first copy and the one beyond the window are literals.
            EXPECT_LT(stream.size(), 3500u);
        }

        Bytes decoded(c.data.size() + 16, 0xEE);
        const std::size_t n = lzfse_decode_buffer(decoded.data(), decoded.size(), stream.data(), stream.size());
        ASSERT_EQ(n, c.data.size());
        decoded.resize(n);
        EXPECT_TRUE(decoded == c.data);
    }
}

TEST(LzfseTest, ScratchBlockGivesTheSameStreamAndMayBeReused)
{
    std::vector<std::uint32_t> scratch(tcv::platform::lzfse_encode_scratch_size() / sizeof(std::uint32_t));
    const Bytes a = pixels(72, 72);
    const Bytes b = repeats_at_distances();
    EXPECT_EQ(compress(a, scratch.data()), compress(a));
    EXPECT_EQ(compress(b, scratch.data()), compress(b)); // the scratch now holds a's table
    EXPECT_EQ(compress(a, scratch.data()), compress(a));
}

TEST(LzfseTest, TooSmallDestinationFailsWithoutWritingPastIt)
{
    for (const Bytes &data : {pixels(72, 72), random_bytes(5000, 9)}) {
        const std::size_t full = compress(data).size();
        for (std::size_t size : {std::size_t{0}, std::size_t{3}, full / 2, full - 1}) {
            Bytes out(size + 32, 0xAB);
            EXPECT_EQ(lzfse_encode_buffer(out.data(), size, data.data(), data.size(), nullptr), 0u) << size;
            EXPECT_TRUE(std::all_of(out.begin() + std::ptrdiff_t(size), out.end(),
                                    [](std::uint8_t b) { return b == 0xAB; }));
        }
        Bytes out(full);
        EXPECT_EQ(lzfse_encode_buffer(out.data(), full, data.data(), data.size(), nullptr), full);
    }
}

// A payload written by hand with the opcodes the encoder never uses: literals carried by
// small-, medium- and large-distance matches, a previous-distance match with literals, and a
// no-operation.
TEST(LzfseTest, LzvnDecoderReadsEveryOpcodeForm)
{
    const Bytes payload = {
        0xD8, 0x03, 'a', 'b', 'c', // small distance: 3 literals, match 6 at distance 3
        0x0E,                      // no-operation
        0x86, 'X', 'Y',            // previous distance: 2 literals, match 3
        0xAC, 0x39, 0x00, 'Z',     // medium distance: 1 literal, match 20 at distance 14
        0x57, 0x10, 0x00, 'Q',     // large distance: 1 literal, match 5 at distance 16
        0xF2,                      // match 2 at the previous distance
        0xE0, 0x00, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f',
        0xF0, 0x04,                // match 20 at the previous distance
        0x06, 0, 0, 0, 0, 0, 0, 0, // end of stream
    };
    const std::string expected = "abcabcabcXYcXYZbcabcabcXYcXYZbcabcaQabcXYcX"
                                 "0123456789abcdef0123456789abcdef0123";
    Bytes out(expected.size());
    EXPECT_EQ(tcv::platform::lzvn::decode(out.data(), out.size(), payload.data(), payload.size()),
              payload.size());
    EXPECT_EQ(std::string(out.begin(), out.end()), expected);

    // The same payload inside a stream, after a stored block.
    Bytes stream = to_bytes(std::string("bvx-\2\0\0\0>>bvxn", 14));
    append(stream, {std::uint8_t(expected.size()), 0, 0, 0, std::uint8_t(payload.size()), 0, 0, 0});
    stream.insert(stream.end(), payload.begin(), payload.end());
    append(stream, {'b', 'v', 'x', '$'});
    Bytes decoded(200);
    ASSERT_EQ(lzfse_decode_buffer(decoded.data(), decoded.size(), stream.data(), stream.size()),
              expected.size() + 2);
    EXPECT_EQ(std::string(decoded.begin(), decoded.begin() + std::ptrdiff_t(expected.size() + 2)),
              ">>" + expected);
}

TEST(LzfseTest, DecoderRefusesMalformedInput)
{
    const Bytes eos = {0x06, 0, 0, 0, 0, 0, 0, 0};
    auto payload = [&](Bytes ops) {
        ops.insert(ops.end(), eos.begin(), eos.end());
        return ops;
    };
    struct Case {
        const char *name;
        Bytes payload;
        std::size_t size;
    };
    const std::vector<Case> lzvn_cases = {
        {"distance before the start", payload({0xE1, 'a', 0x00, 0x05}), 4},
        {"distance zero", payload({0xE1, 'a', 0x07, 0x00, 0x00}), 4},
        {"match without a previous distance", payload({0xE1, 'a', 0xF3}), 4},
        {"undefined opcode", payload({0xE1, 'a', 0x70}), 1},
        {"undefined opcode with no literal", payload({0xE1, 'a', 0x1E}), 1},
        {"literal past the input", {0xE5, 'a', 'b'}, 5},
        {"no end of stream", {0xE1, 'a'}, 1},
        {"short end of stream", {0xE1, 'a', 0x06, 0}, 1},
        {"more output than announced", payload({0xE2, 'a', 'b'}), 1},
        {"less output than announced", payload({0xE2, 'a', 'b'}), 3},
    };
    for (const auto &c : lzvn_cases) {
        Bytes out(c.size + 8);
        EXPECT_EQ(tcv::platform::lzvn::decode(out.data(), c.size, c.payload.data(), c.payload.size()), 0u)
            << c.name;
    }

    const std::vector<std::pair<const char *, Bytes>> stream_cases = {
        {"FSE block", to_bytes("bvx2\x10\0\0\0")},
        {"unknown magic", to_bytes("abcd")},
        {"no end block", to_bytes(std::string("bvx-\1\0\0\0a", 9))},
        {"stored length past the input", to_bytes(std::string("bvx-\x09\0\0\0abcbvx$", 15))},
        {"truncated header", to_bytes("bvx")},
    };
    for (const auto &[name, stream] : stream_cases) {
        Bytes out(64);
        EXPECT_EQ(lzfse_decode_buffer(out.data(), out.size(), stream.data(), stream.size()), 0u) << name;
    }

    // Valid, but larger than the destination.
    const Bytes big = compress(Bytes(1000, 'x'));
    Bytes out(999);
    EXPECT_EQ(lzfse_decode_buffer(out.data(), out.size(), big.data(), big.size()), 0u);
}

} // namespace
