#pragma once
// Reading one page of a format-1.0 profile: a folder whose "manifest.json" holds the actions of
// one key grid under "Actions", keyed "column,row", with the state images in
// "<column,row>/CustomImages/" beside it. Multi-actions keep their two routines in their settings;
// they become two routine records among the action's children.

#include <filesystem>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "core/model/dom/page.h"

namespace tcv::dom::profile::v10::pvt {

// The page with one Keypad controller; no value (after an error record) when the folder name is no
// UUID or the manifest cannot be read, is not JSON or has no "Actions".
std::optional<Profile> import_profile(const std::filesystem::path &folder);

// The Keypad controller of the "Actions" object. Entries at a position that does not read or is
// negative are skipped; an entry the JSON library cannot convert is dropped with a warning.
Controller import_controller(const nlohmann::json &actions, const std::filesystem::path &folder);

} // namespace tcv::dom::profile::v10::pvt
