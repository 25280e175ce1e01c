#pragma once
// The modes files and folders from outside (archives, copied plug-ins) get in the user's store.

#include <filesystem>
#include <system_error>

namespace tcv {

// Folders get 0755. Files get 0644, or 0755 when any execute bit was asked for, so that a
// plug-in's executables stay runnable. Write access for group or others, set-user-id,
// set-group-id and the sticky bit never pass.
std::filesystem::perms normalized_mode(std::filesystem::perms requested, bool directory);

// Replaces the mode of the file or folder at path with normalized_mode of its current one. A
// symbolic link is left alone, as is what it points to. Reports into ec.
void normalize_mode(const std::filesystem::path &path, std::error_code &ec);

} // namespace tcv
