#pragma once
// The option bits of a copy in the profile store; the manifest writers read the last one.

#include <bitset>
#include <cstddef>

namespace tcv {

using options_t = std::bitset<4>;

// Bit 0 (value 1): a copied profile gets a fresh uuid.
inline constexpr std::size_t fresh_umbrella_uuid_bit = 0;
// Bit 1 (value 2): copied pages get fresh uuids and copied actions fresh unique ids.
inline constexpr std::size_t fresh_uuids_bit = 1;
// Bit 2 (value 4): copied image files get fresh random names.
inline constexpr std::size_t fresh_image_names_bit = 2;
// Bit 3 (value 8): manifests are written indented by two spaces, and page manifests carry
// "$uuid".
inline constexpr std::size_t readable_output_bit = 3;

} // namespace tcv
