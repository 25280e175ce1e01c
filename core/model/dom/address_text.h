#pragma once
// Text forms of the identifiers of the profile model: addresses, uuids and the page-folder names
// of the three profile folder generations. Pure functions, callable from any thread.
//
// The address text itself is tcv::to_string in core/dom/address.h.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "core/model/dom/address.h"
#include "core/base/util/uuid.h"

namespace tcv {

// The 36-character 8-4-4-4-12 text of the bytes, in upper or lower case.
std::string uuid_to_string(std::span<const std::uint8_t, 16> bytes, bool upper_case);
// The upper-case text, or the empty text for the nil uuid.
std::string uuid_to_upper_string(const uuids::uuid &id);

// The uuid that the file name without its extension spells; nil when it spells none.
uuids::uuid uuid_from_stem(const std::filesystem::path &path);
// The uuid that the base-32 text of the file name without its extension decodes to; nil unless
// the whole text decodes to exactly 16 bytes.
uuids::uuid uuid_from_base32_stem(const std::filesystem::path &path);

// Whether the entry's name is the canonical page-folder name of its uuid in the 1.0 generation
// (upper-case uuid text + ".taProfile"), the 2.0 generation (upper-case base-32 text) or the 3.0
// generation (upper-case uuid text). Other spellings of the same uuid are not page folders.
bool is_page_folder_v10(const std::filesystem::path &path);
bool is_page_folder_v20(const std::filesystem::path &path);
bool is_page_folder_v30(const std::filesystem::path &path);

} // namespace tcv
