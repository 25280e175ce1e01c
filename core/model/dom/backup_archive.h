#pragma once
// The profiles backup: one zip archive holding the whole profiles folder under "Profiles/" and the
// whole resources folder under "Resources/", taken from a copy so the live folders are only read.

#include <filesystem>

namespace tcv::packaging {

// Writes the backup of both folders to the archive path. Returns true when the archive was
// written; failures are logged under "Backup".
bool create_backup(const std::filesystem::path &profiles_folder,
                   const std::filesystem::path &resources_folder,
                   const std::filesystem::path &archive);

} // namespace tcv::packaging
