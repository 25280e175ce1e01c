#pragma once
// Small lexical path helpers.

#include <filesystem>

// The path without trailing separators; repeated separators inside collapse to one.
// The first element is always kept, so "/" stays "/".
std::filesystem::path strip_trailing_separators(const std::filesystem::path &path);

namespace zeroconf {

// True when both paths have the same elements. With lexical_only the elements are compared as
// text; otherwise differing elements still match when the prefixes up to them name the same
// file-system object (so case-insensitive volumes and links compare as the file system sees them).
bool same_path(const std::filesystem::path &a, const std::filesystem::path &b, bool lexical_only);

} // namespace zeroconf
