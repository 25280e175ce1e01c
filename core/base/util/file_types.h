#pragma once
// What kind of file a path names: by its extension and, where asked, by what is on disk.
// Extensions include their dot and compare ignoring ASCII case; paths are UTF-8 text.

#include <filesystem>
#include <string>
#include <vector>

namespace tcv {

// The path's extension (as std::filesystem gives it) equals the text ignoring ASCII case; a path
// without extension matches the empty text.
bool has_extension(const std::filesystem::path &path, const std::string &extension);
// has_extension, and the path exists.
bool exists_with_extension(const std::string &path, const std::string &extension);
// An existing action package (".tactivaAction").
bool is_action_file(const std::string &path);

std::vector<std::string> audio_extensions();
bool is_audio_file(const std::string &path);
bool is_script_file(const std::string &path);
// The image extensions the pickers accept; ".gif" comes last when animated images are wanted.
std::vector<std::string> image_extensions(bool include_gif);

// An existing ".app" bundle, or an executable plain file without a suffix (a command-line program).
bool is_application(const std::string &path);
// A folder that is not shown as a single item (an application bundle is not a plain folder).
bool is_plain_folder(const std::string &path);

// A key title from a file name: the first two blank-separated words of its stem on two lines,
// words of 11 or more characters shortened to 9 and a dot.
std::string title_from_file_name(const std::string &name);

} // namespace tcv
