#pragma once
// The resources manifest: which file each resource id stands for. The same document is the
// "Resources" part of profile bundles and backups, so its form is fixed.
//
//   { "resources": { "<id text>": { "file": "<path>" }, ... } }    ("resources" null when empty)
//
// A relative path is an internal entry below the store's folder, an absolute one an external file.

#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "core/base/util/uuid.h"

namespace tcv::resources {

using entries_t = std::unordered_map<uuids::uuid, std::filesystem::path>;

// Id text as manifests and folder names may spell it: 32 hexadecimal digits of either case,
// dashes ignored wherever they stand, the whole optionally in braces.
std::optional<uuids::uuid> parse_resource_id(std::string_view text);

// Reads what a manifest holds; never throws for its shape. Names that are no id text stand for the
// nil id, a later member wins over an earlier one with the same id, and a member without a string
// "file" has an empty path. A value that is not an object, or has no "resources", gives nothing.
entries_t entries_from_manifest(const nlohmann::json &manifest);

// The manifest of the entries, members sorted by id text, paths with "/" separators.
nlohmann::json manifest_from_entries(const entries_t &entries);

// True for an entry recorded by its absolute path.
bool is_external(const std::filesystem::path &entry_path);

} // namespace tcv::resources
