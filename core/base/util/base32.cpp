#include "core/base/util/base32.h"

#include <algorithm>
#include <array>

namespace tcv {
namespace {

constexpr std::string_view lower_alphabet = "0123456789abcdefghijklmnopqrstvw";
constexpr std::string_view upper_alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTVW";

constexpr int invalid = -1;
constexpr int terminator = -2;

int value_of(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        c = char(c - 'A' + 'a');
    if (c >= 'a' && c <= 't')
        return c - 'a' + 10;
    if (c == 'v')
        return 30;
    if (c == 'w')
        return 31;
    if (c == 'z')
        return terminator;
    return invalid;
}

// Packs 5-bit values, most significant bit first, and appends the whole bytes they hold.
void append_bytes(const int *values, std::size_t count, std::size_t byte_count,
                  std::vector<std::uint8_t> &out)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < count; ++i)
        bits = (bits << 5) | std::uint64_t(values[i]);
    bits <<= 40 - 5 * count; // left-align in a 40-bit group
    for (std::size_t i = 0; i < byte_count; ++i)
        out.push_back(std::uint8_t(bits >> (32 - 8 * i)));
}

// Bytes held by a partial group of n data characters.
constexpr std::array<std::size_t, 8> bytes_for_chars = {0, 0, 1, 0, 2, 3, 0, 4};

} // namespace

std::string &base32_encode(std::span<const std::uint8_t> bytes, std::string &out, bool upper_case)
{
    const std::string_view alphabet = upper_case ? upper_alphabet : lower_alphabet;
    for (std::size_t pos = 0; pos < bytes.size(); pos += 5) {
        const std::size_t n = std::min<std::size_t>(5, bytes.size() - pos);
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < 5; ++i)
            bits = (bits << 8) | (i < n ? bytes[pos + i] : 0u);
        // 1..5 bytes need 2, 4, 5, 7 or 8 characters.
        const std::size_t chars = (n * 8 + 4) / 5;
        for (std::size_t i = 0; i < chars; ++i)
            out += alphabet[(bits >> (35 - 5 * i)) & 0x1f];
        if (n < 5)
            out += upper_case ? 'Z' : 'z';
    }
    return out;
}

std::size_t base32_decode(std::string_view text, std::vector<std::uint8_t> &out)
{
    std::size_t pos = 0;
    int values[8];
    while (text.size() - pos >= 8) {
        for (std::size_t i = 0; i < 8; ++i)
            values[i] = value_of(text[pos + i]);
        for (std::size_t i = 0; i < 7; ++i) {
            if (values[i] < 0)
                return pos + i;
        }
        if (values[7] == terminator) {
            append_bytes(values, 7, 4, out);
            return pos + 8;
        }
        if (values[7] == invalid)
            return pos + 7;
        append_bytes(values, 8, 5, out);
        pos += 8;
    }

    const std::size_t count = text.size() - pos;
    if (count == 0)
        return pos;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        values[i] = value_of(text[pos + i]);
        if (values[i] < 0)
            return pos + i;
    }
    const std::size_t last = pos + count - 1;
    if (value_of(text[last]) != terminator)
        return last;
    const std::size_t data_chars = count - 1;
    if (bytes_for_chars[data_chars] == 0)
        return last;
    append_bytes(values, data_chars, bytes_for_chars[data_chars], out);
    return text.size();
}

uuids::uuid uuid_from_base32(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    if (base32_decode(text, bytes) != text.size() || bytes.size() != 16)
        return {};
    return uuids::uuid(std::span<const std::uint8_t, 16>(bytes.data(), 16));
}

} // namespace tcv
