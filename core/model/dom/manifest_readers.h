#pragma once
// Readers of the profile and page manifests of formats 2.0 and 3.0. Lenient: each member is read
// on its own and keeps its default when missing or unreadable; neither reader throws.

#include <nlohmann/json_fwd.hpp>

#include "core/model/dom/page.h"
#include "core/model/dom/umbrella.h"

namespace tcv::dom {

// Fills name, device, page list, optional attributes and backgrounds. The folder, UUID, conversion
// flag and page records are the caller's; "Version" is read by the version dispatch.
void from_json(const nlohmann::json &j, Umbrella &umbrella);

// Fills name, icon and controllers (the first controller of each kind wins). The folder, UUID,
// parent and folders below the page are the caller's.
void from_json(const nlohmann::json &j, Profile &page);

} // namespace tcv::dom
