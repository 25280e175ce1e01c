#pragma once
// Bounds on what the application accepts from outside: bundles, backups, single-action files,
// plug-in folders and the JSON inside them. Every reader of outside input checks against these
// before it recurses, allocates, copies or writes, so that a hostile file is refused cleanly.

#include <cstddef>
#include <cstdint>

namespace tcv::limits {

// Deepest nesting of arrays and objects a JSON document from outside may have. Real manifests
// stay far below it (a page's controllers, an action's settings and child actions).
inline constexpr int json_depth = 64;

// Largest manifest, package description or other JSON file read from outside.
inline constexpr std::uintmax_t manifest_bytes = 8u * 1024 * 1024;

// Largest single archive member, and the most an import may extract in all.
inline constexpr std::uintmax_t member_bytes = 256u * 1024 * 1024;
inline constexpr std::uintmax_t import_bytes = 1024u * 1024 * 1024;

// Largest firmware image read whole to find its version text.
inline constexpr std::uintmax_t firmware_bytes = 64u * 1024 * 1024;

// Longest chain of folder pages followed from one page.
inline constexpr int folder_depth = 64;

} // namespace tcv::limits
