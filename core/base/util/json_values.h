#pragma once
// Lenient readers of JSON object members. Settings and manifests written by plug-ins and by older
// versions of the application carry numbers as text, paths with backslashes and members that may
// be missing; each reader falls back instead of throwing.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tcv {

// The member as int: numbers are converted (fractions cut towards zero), text is read from its
// leading decimal number. A missing member, a value that is not an object, another type, text
// without a leading number and a number outside the int range give the default.
int json_int_value(const nlohmann::json &value, std::string_view key, int default_value);
// As json_int_value, with no value as the fallback.
std::optional<int> json_int_or_string_value(const nlohmann::json &value, std::string_view key);

// The member's text with every backslash turned into "/" (cut at a zero byte) when it is a
// string, else the default.
std::string json_string_value(const nlohmann::json &value, std::string_view key,
                              const std::string &default_value);
// The member's text when it is a non-empty string.
std::optional<std::string> json_optional_string(const nlohmann::json &value, std::string_view key);
// The member's text as a path (backslashes turned into "/", cut at a zero byte) when it is a
// non-empty string.
std::optional<std::string> json_optional_path(const nlohmann::json &value, std::string_view key);

} // namespace tcv
