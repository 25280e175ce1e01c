#pragma once
// The link from a folder action to the page it opens: the setting "ProfileUUID".

#include "core/model/dom/action.h"
#include "core/base/util/uuid.h"

namespace tcv {

// The page that a folder action opens; the nil UUID when the settings are not an object, have no
// "ProfileUUID" or its value is not UUID text. Never fails.
uuids::uuid folder_profile_uuid(const dom::Action &action);

} // namespace tcv
