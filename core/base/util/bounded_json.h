#pragma once
// Reading JSON that comes from outside (bundles, backups, plug-in folders, layout files).
//
// A scan that does not recurse refuses text nested deeper than limits::json_depth before the JSON
// library sees it, so neither the parser nor any later walk over the value (copies, conversions,
// the readers' own recursion) can run out of stack. Error messages name the fault and where it
// is, never the text around it: the text may be decrypted content that must not reach a log.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/base/util/input_limits.h"

namespace tcv {

// Strict JSON (no comments) with at most limits::json_depth levels of arrays and objects. On
// failure returns nothing and, when error is given, sets it to a message without any of the text.
std::optional<nlohmann::json> parse_bounded_json(std::string_view text, std::string *error);

// As above; a failure throws nlohmann::json::parse_error with the same kind of message, so callers
// that already catch the JSON library's errors keep doing so.
nlohmann::json parse_bounded_json(std::string_view text);

// The whole file, refused before anything is read when it is not a regular file (after following
// links) or is larger than max_bytes; the read itself stops at max_bytes too, in case the file
// grows meanwhile. Throws std::ios_base::failure naming the file and the reason.
std::string read_bounded_file(const std::filesystem::path &path,
                              std::uintmax_t max_bytes = limits::manifest_bytes);

// read_bounded_file, then parse_bounded_json: throws either's error.
nlohmann::json read_bounded_json_file(const std::filesystem::path &path);

} // namespace tcv
