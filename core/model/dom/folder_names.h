#pragma once
// The UUIDs that profile and page folder names carry, and the tests that recognise a folder name
// in its canonical form (any other spelling of the same UUID is not part of the profile).

#include <filesystem>

#include "core/base/util/uuid.h"

namespace tcv {

// The UUID whose text is the file name without its last extension, in either case; nil when the
// name is no UUID text.
uuids::uuid uuid_from_path(const std::filesystem::path &path);

// The name is the upper-case UUID text followed by ".taProfile".
bool is_uuid_profile_folder(const std::filesystem::path &path);
// The name is the upper-case UUID text without extension.
bool is_uuid_page_folder(const std::filesystem::path &path);

// The UUID whose 16 bytes the base32 text of the file name without extension decodes to; nil
// unless the whole text decodes to exactly 16 bytes.
uuids::uuid uuid_from_base32_path(const std::filesystem::path &path);
// The name is the upper-case base32 text of the UUID, with its closing "Z".
bool is_base32_page_folder(const std::filesystem::path &path);

} // namespace tcv
