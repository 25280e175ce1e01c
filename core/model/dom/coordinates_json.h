#pragma once
// Reading the position keys of actions ("column,row") from manifests.

#include <nlohmann/json_fwd.hpp>

#include "core/model/dom/coordinates.h"

namespace tcv {

// A text "column,row": each part starts with an optional "-" and decimal digits that fit 32 bits;
// reading a part stops at its first other character. A value that is not a text, a text without a
// comma, or a part that does not start with a number gives the invalid position (-1, -1).
void from_json(const nlohmann::json &j, Coordinates &position);

} // namespace tcv

namespace tcv::dom {

// The same reader under the name the controller reader uses, stricter about the value: one that is
// not a text raises the JSON library's type error 302.
Coordinates coordinates_from_json(const nlohmann::json &j);

} // namespace tcv::dom
