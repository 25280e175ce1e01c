#pragma once
// Writing, replacing, moving and reading files and folders so that a failure in the middle leaves
// the old or the new content on disk, never neither.
//
// Auxiliary names: a write goes to the target's name + ".tmp"; a file swap parks the old file at
// the target's name + ".bak" (readers fall back to it); a folder swap parks the old folder beside
// the destination as "<name>.<uuid>". Two writes of one target at once share these names, so
// callers serialise work on one target.
//
// Functions either throw or report through a std::error_code; none mixes the two.

#include <filesystem>
#include <string>
#include <system_error>

namespace tcv {

// Writes the bytes to path + ".tmp", then swaps it in with replace_with_backup. On failure the
// temporary file is removed and the exception (std::ios_base::failure or
// std::filesystem::filesystem_error) is rethrown; the old content stays under the target's name
// or its backup name.
void safe_write_file(const std::string &content, const std::filesystem::path &path);

// Moves the source file over the destination, parking the old destination at the backup name
// during the swap. False, touching nothing, when the source is not a regular file. Throws; when the
// destination is missing after a failure, the backup is moved back first.
bool replace_with_backup(const std::filesystem::path &source,
                         const std::filesystem::path &destination);

// The path text with ".bak" appended.
std::string backup_path_for(const std::string &path);

// Renames, or copies (recursively, links as links) and removes the source when renaming fails;
// then points absolute links inside the moved tree at its new place. Throws; always true.
bool move_path(const std::filesystem::path &from, const std::filesystem::path &to);

// As move_path, reporting into ec; the source is kept unless the copy succeeded. True when ec is
// clear at the end.
bool rename_path(const std::filesystem::path &from, const std::filesystem::path &to,
                 std::error_code &ec);

// Rewrites absolute links below `to` that point strictly inside `from` so they point to the same
// place below `to`. Errors are ignored: a link that cannot be rewritten keeps its target.
void relink_moved_symlinks(const std::filesystem::path &from, const std::filesystem::path &to);

// Puts the source folder in the destination's place, the old destination parked beside it until
// the swap is done. False, touching nothing, when the source does not exist. Throws after putting
// the old folder back where that is safe.
bool replace_folder(const std::filesystem::path &source, const std::filesystem::path &destination);

// The whole file. Throws std::ios_base::failure when it cannot be opened or read.
std::string read_file(const std::filesystem::path &path);

} // namespace tcv
