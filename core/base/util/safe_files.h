#pragma once
// Writing, replacing, moving and reading files and folders so that a failure in the middle leaves
// the old or the new content on disk, never neither.
//
// A file is replaced by renaming a complete, flushed file over it in one step and then flushing the
// folder, so the target's name holds the old or the new content whole at every instant, a power
// loss included. Writes go to a fresh "<target>.<unique>.tmp" created exclusively, so writers of one
// target never share a temporary file; at the same time, the last rename wins. Readers fall back to
// "<target>.bak" when the target is missing or broken; such a backup, left by an interrupted write
// of an earlier version, is removed once new content is safely in place. A folder swap parks the
// old folder beside the destination as "<name>.<uuid>".
//
// Functions either throw or report through a std::error_code; none mixes the two.

#include <filesystem>
#include <string>
#include <system_error>

namespace tcv {

// Writes the bytes to a temporary file beside the target, flushes it and renames it over the
// target. On failure the temporary file is removed and the exception (std::ios_base::failure while
// writing, std::filesystem::filesystem_error while replacing) is rethrown; the old content stays.
// A folder at the backup name fails the write before anything is replaced.
void safe_write_file(const std::string &content, const std::filesystem::path &path);

// Flushes the source file and moves it over the destination in one step (across file systems by
// way of a flushed copy beside the destination). False, touching nothing, when the source is not
// a regular file. Throws; the destination then still holds its old content.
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
