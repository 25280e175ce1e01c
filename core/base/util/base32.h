#pragma once
// The compact base32 text of byte strings, above all of uuids (27 characters instead of 36).
// Alphabet "0"-"9", "a"-"t", "v", "w" (no "u"); no padding; a partial last group is followed by
// the terminator "z". Decoding accepts either case.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/util/uuid.h"

namespace tcv {

// Appends the text of the bytes to out and returns out.
std::string &base32_encode(std::span<const std::uint8_t> bytes, std::string &out, bool upper_case);

// Appends the decoded bytes to out; returns the offset in text where decoding stopped, which is
// text.size() when the whole text decoded.
std::size_t base32_decode(std::string_view text, std::vector<std::uint8_t> &out);

// The uuid whose 16 bytes the whole text decodes to; the nil uuid for any other text.
uuids::uuid uuid_from_base32(std::string_view text);

} // namespace tcv
