#pragma once
// The option bits that the profile store passes to its copies and to the manifest writers.

#include <bitset>
#include <cstddef>

namespace tcv {

using options_t = std::bitset<4>;

// Bit 3 (value 8): manifests are written indented by two spaces, and page manifests carry
// "$uuid".
inline constexpr std::size_t readable_output_bit = 3;

} // namespace tcv
