#pragma once
// LZVN, the byte-oriented LZ coding that LZFSE streams carry in their "bvxn" blocks.
//
// The encoder uses a subset of the opcodes that every LZVN decoder accepts: literal runs on
// their own, matches without attached literals, and the short "previous distance" match forms.
// The decoder accepts the whole opcode set.

#include <cstddef>
#include <cstdint>

namespace tcv::platform::lzvn {

// Entries of the encoder's match table; the table is the encoder's only working memory.
inline constexpr unsigned hash_bits = 12;
inline constexpr std::size_t table_entries = std::size_t{1} << hash_bits;

// Encodes src as one LZVN payload, end-of-stream opcode included. table holds table_entries
// values and is overwritten. Returns the payload length, or 0 when it does not fit dst_size.
std::size_t encode(std::uint8_t *dst, std::size_t dst_size, const std::uint8_t *src,
                   std::size_t src_size, std::uint32_t *table) noexcept;

// Decodes one payload that must produce exactly dst_size bytes and end with the end-of-stream
// opcode. Returns the number of payload bytes read up to and including that opcode, or 0 when
// the payload is malformed, truncated or would produce another number of bytes.
std::size_t decode(std::uint8_t *dst, std::size_t dst_size, const std::uint8_t *src,
                   std::size_t src_size) noexcept;

} // namespace tcv::platform::lzvn
