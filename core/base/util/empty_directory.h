#pragma once
// Whether a folder holds anything worth keeping.

#include <filesystem>

namespace tcv {

// True when the folder holds no entry other than hidden ones (names beginning with "."), an empty
// folder included. Throws std::filesystem::filesystem_error "file not found" when the path does
// not exist, "invalid entry" when it is not a folder, and any error met while listing.
bool is_empty_directory(const std::filesystem::path &folder);

} // namespace tcv
