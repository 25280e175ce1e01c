#pragma once
// The folders of a profile store's root folder that hold profiles.

#include <filesystem>
#include <vector>

namespace tcv::profiles {

// The extension of profile folders; compared ignoring case.
inline constexpr const char profile_folder_extension[] = ".taProfile";

// A directory (links followed) whose extension is ".taProfile" in any letter case.
bool is_profile_folder(const std::filesystem::path &path);

// The profile folders directly in the folder, in the order the file system lists them; empty when
// the folder cannot be listed.
std::vector<std::filesystem::path> list_profile_folders(const std::filesystem::path &folder);

} // namespace tcv::profiles
