#pragma once
// One profile as the user names and selects it on a device, with its pages.

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/model/dom/controller_kind.h"
#include "core/model/dom/page.h"
#include "core/base/util/uuid.h"

namespace tcv::dom {

struct Umbrella {
    // The device the profile was made for.
    struct DeviceInfo {
        std::string Model;
        std::string UUID; // device id text
    };
    struct PageSet {
        uuids::uuid Current;
        uuids::uuid Default;
        std::vector<uuids::uuid> Pages; // the user's order
        std::unordered_map<uuids::uuid, Profile> profiles; // page records; folders hang below them
    };

    bool needs_conversion = false; // read from an older format; write back in the current one
    std::filesystem::path folder;
    uuids::uuid UUID;
    std::string Name;
    DeviceInfo Device;
    PageSet Pages;
    std::unordered_map<tcv::Controller, std::string> Backgrounds;
    std::optional<std::string> AppIdentifier;
    std::optional<bool> ReadOnly;
    std::optional<std::string> InstalledByPluginUUID;
    std::optional<std::string> PreconfiguredName;
};

} // namespace tcv::dom
