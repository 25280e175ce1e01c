#include "platform/lzfse_lzvn.h"

#include <algorithm>
#include <cstring>

namespace tcv::platform::lzvn {
namespace {

// Opcode values and field limits of the forms the encoder writes.
constexpr std::uint8_t op_end_of_stream = 0x06;
constexpr std::size_t end_of_stream_length = 8; // the opcode and seven zero bytes
constexpr std::uint8_t op_literal = 0xE0; // 0xE0 | L for L 1-15, else 0xE0 and L - 16
constexpr std::uint8_t op_match = 0xF0;   // the same for a match at the previous distance
constexpr std::uint8_t op_medium_distance = 0xA0;
constexpr std::size_t max_literal = 15 + 256;
constexpr std::size_t max_repeat_match = 15 + 256;
constexpr std::size_t min_match = 3;
constexpr std::size_t max_small_distance_match = 10; // 3-bit length field, and no literal
constexpr std::size_t max_medium_distance_match = 34;
constexpr std::size_t small_distance_limit = 6 * 256; // high bits 6 and 7 select other opcodes
constexpr std::size_t medium_distance_limit = 1 << 14;
constexpr std::size_t large_distance_limit = 1 << 16;

std::uint32_t load32(const std::uint8_t *p) noexcept
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint32_t hash4(const std::uint8_t *p) noexcept
{
    return (load32(p) * 2654435761u) >> (32 - hash_bits);
}

std::size_t common_length(const std::uint8_t *a, const std::uint8_t *b, std::size_t limit) noexcept
{
    std::size_t n = 0;
    while (n + 8 <= limit) {
        std::uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y)
            return n + static_cast<std::size_t>(__builtin_ctzll(x ^ y) / 8);
        n += 8;
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

// Appends to a fixed buffer; remembers an overflow instead of writing past the end.
class Writer {
public:
    Writer(std::uint8_t *dst, std::size_t size) : m_pos(dst), m_end(dst + size), m_begin(dst) {}

    void put(std::uint8_t b) noexcept
    {
        if (m_pos == m_end) {
            m_ok = false;
            return;
        }
        *m_pos++ = b;
    }
    void put(const std::uint8_t *p, std::size_t n) noexcept
    {
        if (static_cast<std::size_t>(m_end - m_pos) < n) {
            m_ok = false;
            return;
        }
        std::memcpy(m_pos, p, n);
        m_pos += n;
    }
    bool ok() const noexcept { return m_ok; }
    std::size_t length() const noexcept { return static_cast<std::size_t>(m_pos - m_begin); }

private:
    std::uint8_t *m_pos;
    std::uint8_t *m_end;
    std::uint8_t *m_begin;
    bool m_ok = true;
};

void emit_literals(Writer &out, const std::uint8_t *p, std::size_t n) noexcept
{
    while (n > 0 && out.ok()) {
        const std::size_t k = std::min(n, max_literal);
        if (k >= 16) {
            out.put(op_literal);
            out.put(static_cast<std::uint8_t>(k - 16));
        } else {
            out.put(static_cast<std::uint8_t>(op_literal | k));
        }
        out.put(p, k);
        p += k;
        n -= k;
    }
}

// Emits a match of length m (>= min_match when distance differs from previous_distance).
void emit_match(Writer &out, std::size_t distance, std::size_t m, std::size_t &previous_distance) noexcept
{
    if (distance != previous_distance) {
        std::size_t k;
        if (distance < small_distance_limit) {
            k = std::min(m, max_small_distance_match);
            out.put(static_cast<std::uint8_t>(((k - 3) << 3) | (distance >> 8)));
            out.put(static_cast<std::uint8_t>(distance & 0xFF));
        } else if (distance < medium_distance_limit) {
            k = std::min(m, max_medium_distance_match);
            out.put(static_cast<std::uint8_t>(op_medium_distance | ((k - 3) >> 2)));
            out.put(static_cast<std::uint8_t>(((k - 3) & 3) | ((distance & 0x3F) << 2)));
            out.put(static_cast<std::uint8_t>(distance >> 6));
        } else {
            k = std::min(m, max_small_distance_match);
            out.put(static_cast<std::uint8_t>(((k - 3) << 3) | 7));
            out.put(static_cast<std::uint8_t>(distance & 0xFF));
            out.put(static_cast<std::uint8_t>(distance >> 8));
        }
        previous_distance = distance;
        m -= k;
    }
    while (m > 0 && out.ok()) {
        const std::size_t k = std::min(m, max_repeat_match);
        if (k >= 16) {
            out.put(op_match);
            out.put(static_cast<std::uint8_t>(k - 16));
        } else {
            out.put(static_cast<std::uint8_t>(op_match | k));
        }
        m -= k;
    }
}

} // namespace

std::size_t encode(std::uint8_t *dst, std::size_t dst_size, const std::uint8_t *src,
                   std::size_t src_size, std::uint32_t *table) noexcept
{
    // Table entries hold position + 1 so that zero means empty; positions must fit 32 bits.
    if (src_size >= 0xFFFFFFFFu)
        return 0;
    std::fill_n(table, table_entries, 0u);

    Writer out(dst, dst_size);
    std::size_t previous_distance = 0;
    std::size_t literal_start = 0;
    std::size_t i = 0;
    while (i + 4 <= src_size && out.ok()) {
        const std::size_t left = src_size - i;
        std::size_t repeat_length = 0;
        if (previous_distance != 0 && i >= previous_distance)
            repeat_length = common_length(src + i, src + i - previous_distance, left);

        const std::uint32_t h = hash4(src + i);
        const std::uint32_t candidate = table[h];
        table[h] = static_cast<std::uint32_t>(i + 1);
        std::size_t length = 0;
        std::size_t distance = 0;
        if (candidate != 0) {
            distance = i - (candidate - 1);
            if (distance < large_distance_limit && load32(src + candidate - 1) == load32(src + i))
                length = common_length(src + i, src + candidate - 1, left);
        }

        // A repeated distance costs one or two bytes less, so it wins a near tie.
        std::size_t m;
        if (repeat_length >= min_match && repeat_length + 1 >= length) {
            m = repeat_length;
            distance = previous_distance;
        } else if (length >= 4) {
            m = length;
        } else {
            ++i;
            continue;
        }
        emit_literals(out, src + literal_start, i - literal_start);
        emit_match(out, distance, m, previous_distance);
        for (std::size_t j = i + 1; j < i + m && j + 4 <= src_size; ++j)
            table[hash4(src + j)] = static_cast<std::uint32_t>(j + 1);
        i += m;
        literal_start = i;
    }
    emit_literals(out, src + literal_start, src_size - literal_start);
    out.put(op_end_of_stream);
    for (std::size_t k = 1; k < end_of_stream_length; ++k)
        out.put(0);
    return out.ok() ? out.length() : 0;
}

std::size_t decode(std::uint8_t *dst, std::size_t dst_size, const std::uint8_t *src,
                   std::size_t src_size) noexcept
{
    std::size_t in = 0;
    std::size_t out = 0;
    std::size_t previous_distance = 0;
    while (in < src_size) {
        const std::uint8_t op = src[in];
        std::size_t opcode_length = 1;
        std::size_t literal = 0;
        std::size_t match = 0;
        std::size_t distance = previous_distance;

        if (op == op_end_of_stream) {
            if (src_size - in < end_of_stream_length || out != dst_size)
                return 0;
            return in + end_of_stream_length;
        }
        if (op == 0x0E || op == 0x16) { // no-operation
            ++in;
            continue;
        }
        if (op >= 0xE0) {
            const bool is_match = op >= 0xF0;
            std::size_t n = op & 0x0F;
            if (n == 0) {
                if (src_size - in < 2)
                    return 0;
                n = std::size_t{src[in + 1]} + 16;
                opcode_length = 2;
            }
            (is_match ? match : literal) = n;
        } else if (op >= 0xA0 && op < 0xC0) { // medium distance: 101LLMMM DDDDDDMM DDDDDDDD
            if (src_size - in < 3)
                return 0;
            opcode_length = 3;
            literal = (op >> 3) & 3;
            match = (std::size_t((op & 7) << 2) | (src[in + 1] & 3)) + 3;
            distance = std::size_t(src[in + 1] >> 2) | std::size_t(src[in + 2]) << 6;
        } else if ((op & 0xF0) == 0x70) {
            return 0; // undefined
        } else { // LLMMMDDD forms
            literal = op >> 6;
            match = ((op >> 3) & 7) + 3;
            const unsigned low = op & 7;
            if (low == 7) { // large distance: two distance bytes
                if (src_size - in < 3)
                    return 0;
                opcode_length = 3;
                distance = std::size_t(src[in + 1]) | std::size_t(src[in + 2]) << 8;
            } else if (low == 6) { // previous distance
                if (literal == 0)
                    return 0; // undefined; end of stream and no-operations are handled above
            } else { // small distance: one more distance byte
                if (src_size - in < 2)
                    return 0;
                opcode_length = 2;
                distance = std::size_t(low) << 8 | src[in + 1];
            }
        }

        in += opcode_length;
        if (literal > 0) {
            if (src_size - in < literal || dst_size - out < literal)
                return 0;
            std::memcpy(dst + out, src + in, literal);
            in += literal;
            out += literal;
        }
        if (match > 0) {
            if (distance == 0 || distance > out || dst_size - out < match)
                return 0;
            // Byte by byte: a match may overlap the bytes it produces.
            const std::uint8_t *from = dst + out - distance;
            for (std::size_t k = 0; k < match; ++k)
                dst[out + k] = from[k];
            out += match;
            previous_distance = distance;
        }
    }
    return 0; // no end-of-stream opcode
}

} // namespace tcv::platform::lzvn
