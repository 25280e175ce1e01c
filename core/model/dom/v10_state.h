#pragma once
// A state of the oldest profile format, whose title style uses short member names.

#include <nlohmann/json_fwd.hpp>

#include "core/model/dom/action.h"

namespace tcv::dom::profile::v10 {

// Fills "Image", "Title" and, when the state has any of "TitleShow", "TitleColor",
// "TitleAlignment", "FFamily", "FSize", "FStyle", "FUnderline", a title style that starts from
// the Keypad default.
void read_state(const nlohmann::json &j, ActionState &state);

} // namespace tcv::dom::profile::v10
