#pragma once
// LZFSE byte streams without the system compression library.
//
// The encoder writes LZVN blocks ("bvxn"), falls back to stored blocks ("bvx-") where LZVN
// would not make a block smaller, and ends the stream with "bvx$". Any LZFSE decoder reads these
// streams. The decoder reads the same block kinds; FSE-coded blocks ("bvx1", "bvx2") are refused.

#include <cstddef>
#include <cstdint>

namespace tcv::platform {

// Size of the working memory the encoder needs. A caller that encodes often keeps one block of
// this size (as aligned as operator new returns) and passes it to every call.
std::size_t lzfse_encode_scratch_size() noexcept;

// Compresses src into dst as a complete stream. Returns the stream length, or 0 when it does not
// fit dst_size. scratch: null (the call allocates its own), or a block of
// lzfse_encode_scratch_size() bytes that no other call uses at the same time.
std::size_t lzfse_encode_buffer(std::uint8_t *dst, std::size_t dst_size, const std::uint8_t *src,
                                std::size_t src_size, void *scratch) noexcept;

// Decompresses a complete stream. Returns the decoded length, or 0 when the stream is malformed,
// uses a block kind this decoder lacks, or does not fit dst_size.
std::size_t lzfse_decode_buffer(std::uint8_t *dst, std::size_t dst_size, const std::uint8_t *src,
                                std::size_t src_size) noexcept;

} // namespace tcv::platform
