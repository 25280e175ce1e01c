#pragma once
// Member forms shared by the document readers, beside the lenient readers of core/util: each
// returns its fallback for a missing member, a value that is not an object or another JSON type.

#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "core/base/util/uuid.h"

namespace tcv::dom::forms {

// The member, or null when the value is not an object or has no such member.
const nlohmann::json *member(const nlohmann::json &j, const char *key);

std::string text(const nlohmann::json &j, const char *key);
bool flag(const nlohmann::json &j, const char *key);
std::optional<bool> optional_flag(const nlohmann::json &j, const char *key);
// UUID text; the nil UUID when missing or malformed.
uuids::uuid uuid(const nlohmann::json &j, const char *key);

// ASCII letters A to Z turned to lower case; other bytes stay.
std::string ascii_lower(std::string text);

// True when the value is an object holding at least one of the keys.
bool has_any_member(const nlohmann::json &j, std::span<const char *const> keys);

} // namespace tcv::dom::forms
