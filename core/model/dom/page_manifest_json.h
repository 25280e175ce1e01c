#pragma once
// The page manifest as the application writes it, and the reader of its controller list.

#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/model/dom/page.h"

namespace tcv::dom {

// Replaces the value with the page manifest: "Name", "Icon" and "Controllers" (one object per
// controller: "Type", "Actions" (null when there is none), "Background" and "Routers" when not
// empty). The folder, UUID, parent and folders below the page are not part of it.
void to_json(nlohmann::json &j, const Profile &page);

// One entry of "Controllers". Actions at a position that does not read or has a negative part are
// dropped; router positions with a negative part read as the invalid position (-1, -1). Raises the
// JSON library's type errors for an entry that is not an object, a "Type" that is not a text and a
// router target that is not a text.
void from_json(const nlohmann::json &j, Controller &controller);

// The controllers of a page manifest's "Controllers" array, in array order; the fallback when the
// member is absent. Raises the JSON library's type errors for a manifest that is not an object, a
// member that is not an array and the entry errors above.
std::vector<Controller> read_controllers(const nlohmann::json &page,
                                         const std::vector<Controller> &fallback = {});

} // namespace tcv::dom
