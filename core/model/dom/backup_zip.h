#pragma once
// Zipping a folder into an archive file and unpacking an archive file into a folder, shared by
// the exports, the backups and the backup restore. The error texts are fixed; callers put them
// into their own messages.

#include <filesystem>
#include <optional>
#include <string>

namespace tcv::packaging {

// Zips everything below the source folder into the archive, named relative to the source folder.
// The archive appears at its path only when complete; a failed write leaves whatever was there.
// No value on success, else "Failed to open archive" or "Failed to write data to archive".
std::optional<std::string> write_archive(const std::filesystem::path &source_folder,
                                         const std::filesystem::path &archive);

// Extracts every entry of the archive below the target folder; entries that would land outside it
// are refused. On an extraction failure the target folder is removed.
// No value on success, else "Failed to open archive" or "Failed to extract data from archive".
std::optional<std::string> extract_archive(const std::filesystem::path &archive,
                                           const std::filesystem::path &target_folder);

} // namespace tcv::packaging
