#pragma once
// The profile manifest as the application writes it (format "3.0").

#include <nlohmann/json_fwd.hpp>

#include "core/model/dom/umbrella.h"

namespace tcv::dom {

// Replaces the value with the profile manifest: "Version", "Name", "Device", "Pages", the
// optional members that are set and "Backgrounds" when there is any of the kinds Keypad, Encoder
// or Quil (backgrounds of other kinds have no name in the format and are left out). The folder,
// the UUID, the conversion flag and the page records are not part of it.
void to_json(nlohmann::json &j, const Umbrella &umbrella);

// The profile with every field but its page and folder records.
Umbrella copy_umbrella_without_pages(const Umbrella &umbrella);

} // namespace tcv::dom
