#pragma once
// The in-memory record of one plug-in, read from its "manifest.json".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model/dom/action.h"
#include "core/model/dom/platform.h"
#include "core/model/dom/secrets.h"
#include "core/base/util/uuid.h"

namespace tcv::dom {

// One operating system the plug-in supports, with the oldest version it accepts.
struct PluginPlatform {
    dom::Platform Platform = dom::Platform::unrecognised;
    std::string MinimumVersion;
};

// A profile shipped with the plug-in.
struct PluginProfile {
    std::string file; // the profile file in the plug-in folder, set by the folder import
    std::string Name; // file name without extension
    std::int32_t DeviceType = -1;
    std::optional<bool> ReadOnly;
    std::optional<bool> DontAutoSwitchWhenInstalled;
    std::optional<bool> AutoInstall;
};

struct NodejsOptions {
    std::string Version;
    std::optional<std::string> Debug;
    std::optional<bool> GenerateProfilerOutput;
};

// The "Marketplace" object of a protected manifest.
struct MarketplaceIdentity {
    uuids::uuid ProductID;
    uuids::uuid VariantID;
    uuids::uuid VersionID;
};

// One "Files" entry of a protected manifest.
struct FileChecksum {
    std::string Path;
    std::string Hash;
    bool Required = false;
};

struct Plugin {
    struct SoftwareRequirement {
        std::string MinimumVersion; // oldest application version the plug-in accepts
    };

    std::string path; // the plug-in folder
    std::string UUID; // lower case
    bool user_installed = false;
    std::int32_t SDKVersion = 0;
    bool PrivateAPI = false;
    SoftwareRequirement Software;
    std::string locale_file; // the locale file whose texts the record carries
    std::string Name;
    std::string Version;
    std::string Author;
    std::string Description;
    std::optional<std::string> URL;
    std::optional<std::string> SupportURL;
    std::string Icon;
    std::optional<std::string> Category;
    std::string CategoryIcon;
    std::optional<MarketplaceIdentity> Marketplace;
    std::optional<std::vector<FileChecksum>> Files;
    Secrets secrets = std::make_shared<protected_json>();
    std::unordered_map<dom::Platform, PluginPlatform> platforms; // "OS", the first entry per platform
    std::unordered_map<dom::Platform, std::string> code_paths; // any: "CodePath", then per platform
    std::unordered_map<dom::Platform, std::vector<std::string>> ApplicationsToMonitor;
    std::optional<std::vector<PluginProfile>> Profiles;
    std::string PropertyInspectorPath;
    std::optional<std::int32_t> UIVersion;
    std::optional<std::vector<std::int32_t>> DefaultWindowSize;
    std::vector<Action> Actions;
    std::string IconEditorPath;
    std::optional<std::string> IconMenuItem;
    std::optional<NodejsOptions> Nodejs;
};

// Reads the manifest members into the record and leaves the fields that do not come from the
// manifest alone (folder, user-installed flag, locale file, marketplace identity, checksums,
// secrets). Lenient: a member in an unusable form keeps its default; never fails.
void from_json(const nlohmann::json &j, Plugin &plugin);

namespace plugin::pvt {

// A complete record from a parsed manifest; a manifest without "UUID" takes the folder's stem.
std::optional<Plugin> plugin_from_manifest(const nlohmann::json &manifest,
                                           const std::filesystem::path &folder, bool user_installed);

} // namespace plugin::pvt

} // namespace tcv::dom
