#pragma once
// A page of a profile, or a folder opened from one, with its controllers.

#include <filesystem>
#include <string>
#include <unordered_map>

#include "core/model/dom/action.h"
#include "core/model/dom/controller_kind.h"
#include "core/model/dom/coordinates.h"
#include "core/base/util/uuid.h"

namespace tcv::dom {

// One controller of a page.
struct Controller {
    tcv::Controller Type; // equals the key under which the page holds it
    std::string Background;
    std::unordered_map<tcv::Coordinates, tcv::Coordinates> Routers;
    std::unordered_map<tcv::Coordinates, Action> Actions;
};

// A page, or a folder (a page opened by a folder action); folders nest.
struct Profile {
    std::filesystem::path folder;
    uuids::uuid UUID;
    uuids::uuid parent; // the page or folder whose children hold this folder; nil for a page
    std::string Icon;
    std::string Name;
    std::unordered_map<tcv::Controller, Controller> Controllers;
    std::unordered_map<uuids::uuid, Profile> children; // folders opened from this page
};

} // namespace tcv::dom
