#pragma once
// Layout of the three zip archives that carry profiles between installations: the profile bundle,
// the single-action file (a bundle with one profile of a placeholder device) and the profiles
// backup. Entry names use "/" and are matched by pattern without regard to letter case.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/model/dom/umbrella.h"
#include "core/model/packaging/package_info.h"

namespace tcv::packaging {

// File name extensions the user interface gives the three kinds of archive.
inline constexpr std::string_view profile_bundle_extension = ".tactivaProfile";
inline constexpr std::string_view action_file_extension = ".tactivaAction";
inline constexpr std::string_view profiles_backup_extension = ".tactivaProfilesBackup";

inline constexpr std::string_view package_file_name = "package.json";
inline constexpr std::string_view profiles_folder_name = "Profiles";
inline constexpr std::string_view resources_folder_name = "Resources";
inline constexpr std::string_view manifest_file_name = "manifest.json";

// What a bundle writer puts into its package description.
inline constexpr std::uint32_t current_format_version = 1;
inline constexpr std::string_view written_os_type = "macOS";
// The device model of the placeholder device that holds the actions of a single-action file.
inline constexpr std::string_view action_file_device_model = "Fake/Storage";

// Entries that make an archive without package description a legacy bundle.
inline constexpr std::string_view legacy_manifest_pattern = "*.taProfile/manifest.json";

enum class bundle_type : int {
    invalid = 0,
    legacy = 1,
    version1 = 2,
    unsupported = 3,
};

// The type of an archive whose package description could be read.
bundle_type bundle_type_for(const PackageInfo &info);

// Whether the entry name is a profile manifest of a legacy bundle (at any depth).
bool is_profile_manifest_entry(std::string_view entry_name);

// Previous device UUID text -> the new device UUID text that replaces it within one bundle.
using device_id_map = std::unordered_map<std::string, std::string>;

// Changes a profile on its way into a bundle: the device UUID becomes a fresh random one (the
// same one for every profile of the bundle that shared the previous id), the current page becomes
// nil, and the preconfigured name, the installing plug-in and the read-only flag are dropped.
void patch_umbrella_for_bundle(dom::Umbrella &umbrella, device_id_map &device_ids);

} // namespace tcv::packaging
