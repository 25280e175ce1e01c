#pragma once
// Turns a plug-in into a finished record: from its folder on disk, or from the bytes of its
// manifest alone (to look into a package before it is installed).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "core/model/dom/plugin.h"

namespace tcv::dom::plugin {

// Reads "manifest.json" (plain or protected), the secrets, the profile file names, the settings
// schemas and descriptions of the actions, and makes every file reference absolute. Logs one
// error record and returns nothing when the plug-in cannot be read; never throws.
//
// A user-installed plug-in came from outside (a package or a copied folder), so a file reference
// of it that is absolute or leads out of its folder counts as absent.
std::optional<Plugin> import_plugin(const std::filesystem::path &folder, bool user_installed);

// The record described by manifest bytes, plain JSON or protected package data. Resolves no path
// and loads no file. Logs a warning and returns nothing when the bytes cannot be read; the bytes
// are read in place and never changed.
std::optional<Plugin> import_plugin(std::span<const std::uint8_t> manifest, bool user_installed);

namespace pvt {

// True when manifest bytes are protected package data rather than plain JSON.
bool is_protected_manifest(std::span<const std::uint8_t> bytes);

// The JSON inside protected manifest bytes, bounded as tcv::parse_bounded_json bounds it. Throws
// std::runtime_error when the package cannot be opened, and the JSON library's parse error (naming
// `name` and the fault, never any decrypted text) when its content is not such JSON.
nlohmann::json parse_protected_manifest(std::span<const std::uint8_t> bytes, const std::string &name);

// The secrets in the file, or nothing (after an error record) when it cannot be read or parsed.
std::optional<Secrets> import_secrets(const std::filesystem::path &path);

// Loads the "SettingsSchema" and "Description" files the action definitions name. A file that
// cannot be loaded gives a warning and an empty object or text for that action.
void load_assistant_settings_schema(Plugin &plugin);
void load_assistant_description_md(Plugin &plugin);

// Joins a non-empty path to the plug-in folder; an absolute path comes out unchanged.
void resolve_plugin_path(std::string &path, const std::filesystem::path &folder);

// True when the reference is relative and, with links followed, names something strictly inside
// the folder. False on any file-system error.
bool is_plugin_local_reference(const std::filesystem::path &reference,
                               const std::filesystem::path &folder) noexcept;

} // namespace pvt

} // namespace tcv::dom::plugin
