#pragma once
// Tests on path names: hidden names, compiled-in resource paths and containment.

#include <filesystem>
#include <string_view>

namespace tcv {

// True when the path's file name begins with ".".
bool is_hidden_name(const std::filesystem::path &path) noexcept;

// True when no entry directly inside the folder has a name beginning with "." (an empty folder
// gives true). Throws std::filesystem::filesystem_error "file not found" when the path does not
// exist, "invalid entry" when it is not a folder, and any error met while listing.
bool folder_has_no_hidden_entries(const std::filesystem::path &folder);

// True for a path into the application's compiled-in resources (":/...").
bool is_resource_path(std::string_view path) noexcept;

// Plain component test: the folder's components, compared exactly and without normalisation,
// lead the path's, and the path has more. Dot, double-dot and links are taken as they are, so
// this must never guard a write or a deletion: use the two tests below for that.
bool is_strictly_inside(const std::filesystem::path &path,
                        const std::filesystem::path &folder) noexcept;

// Guard for writing below a folder: both paths are normalised lexically, and a path with any ".."
// component is refused, so ".." cannot walk out of the folder.
bool is_inside_for_write(const std::filesystem::path &path,
                         const std::filesystem::path &folder) noexcept;

// Guard for deleting below a folder: a path with any ".." component is refused, and the test is
// made on the weakly canonical paths, so links cannot lead out of the folder either. False on any
// file-system error.
bool is_inside_for_removal(const std::filesystem::path &path,
                           const std::filesystem::path &folder) noexcept;

// The path relative to the base, both made weakly canonical first (existing parts resolved, links
// followed, the rest normalised lexically). Throws std::filesystem::filesystem_error.
std::filesystem::path relative_to(const std::filesystem::path &path,
                                  const std::filesystem::path &base);

} // namespace tcv
