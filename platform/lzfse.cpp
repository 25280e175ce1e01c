#include "platform/lzfse.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/lzfse_lzvn.h"

namespace tcv::platform {
namespace {

// Block magics, stored little-endian: the text "bvx$", "bvx-", "bvxn", "bvx1", "bvx2".
constexpr std::uint32_t magic(char kind) noexcept
{
    return 'b' | 'v' << 8 | 'x' << 16 | std::uint32_t(std::uint8_t(kind)) << 24;
}
constexpr std::uint32_t magic_end = magic('$');
constexpr std::uint32_t magic_stored = magic('-');
constexpr std::uint32_t magic_lzvn = magic('n');

constexpr std::size_t stored_header = 8; // magic, raw length
constexpr std::size_t lzvn_header = 12;  // magic, raw length, payload length
// Blocks bound the raw length field; the LZVN match window is far smaller anyway.
constexpr std::size_t max_block = std::size_t{1} << 20;

void store32(std::uint8_t *p, std::uint32_t v) noexcept
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

std::uint32_t load32(const std::uint8_t *p) noexcept
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

} // namespace

std::size_t lzfse_encode_scratch_size() noexcept
{
    return lzvn::table_entries * sizeof(std::uint32_t);
}

std::size_t lzfse_encode_buffer(std::uint8_t *dst, std::size_t dst_size, const std::uint8_t *src,
                                std::size_t src_size, void *scratch) noexcept
{
    std::unique_ptr<std::uint32_t[]> own_table;
    auto *table = static_cast<std::uint32_t *>(scratch);
    if (!table) {
        own_table.reset(new (std::nothrow) std::uint32_t[lzvn::table_entries]);
        if (!own_table)
            return 0;
        table = own_table.get();
    }

    std::size_t out = 0;
    for (std::size_t in = 0; in < src_size;) {
        const std::size_t n = std::min(src_size - in, max_block);
        const std::size_t room = dst_size - out;
        // LZVN only where its block comes out smaller than a stored one.
        std::size_t payload = 0;
        if (room > lzvn_header && n > lzvn_header - stored_header) {
            const std::size_t capacity =
                std::min(room - lzvn_header, n - (lzvn_header - stored_header) - 1);
            payload = lzvn::encode(dst + out + lzvn_header, capacity, src + in, n, table);
        }
        if (payload > 0) {
            store32(dst + out, magic_lzvn);
            store32(dst + out + 4, std::uint32_t(n));
            store32(dst + out + 8, std::uint32_t(payload));
            out += lzvn_header + payload;
        } else {
            if (room < stored_header + n)
                return 0;
            store32(dst + out, magic_stored);
            store32(dst + out + 4, std::uint32_t(n));
            std::memcpy(dst + out + stored_header, src + in, n);
            out += stored_header + n;
        }
        in += n;
    }
    if (dst_size - out < 4)
        return 0;
    store32(dst + out, magic_end);
    return out + 4;
}

std::size_t lzfse_decode_buffer(std::uint8_t *dst, std::size_t dst_size, const std::uint8_t *src,
                                std::size_t src_size) noexcept
{
    std::size_t in = 0;
    std::size_t out = 0;
    while (src_size - in >= 4) {
        const std::uint32_t kind = load32(src + in);
        if (kind == magic_end)
            return out;
        if (kind == magic_stored) {
            if (src_size - in < stored_header)
                return 0;
            const std::size_t n = load32(src + in + 4);
            in += stored_header;
            if (src_size - in < n || dst_size - out < n)
                return 0;
            std::memcpy(dst + out, src + in, n);
            in += n;
            out += n;
        } else if (kind == magic_lzvn) {
            if (src_size - in < lzvn_header)
                return 0;
            const std::size_t n = load32(src + in + 4);
            const std::size_t payload = load32(src + in + 8);
            in += lzvn_header;
            if (src_size - in < payload || dst_size - out < n)
                return 0;
            if (lzvn::decode(dst + out, n, src + in, payload) == 0)
                return 0;
            in += payload;
            out += n;
        } else {
            return 0; // FSE-coded blocks and anything unknown
        }
    }
    return 0; // no end-of-stream block
}

} // namespace tcv::platform
