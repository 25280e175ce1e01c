#pragma once
// A plug-in that stored actions need: its uuid, its name and the version they were made with.

#include "core/model/dom/action.h"

namespace tcv::profiles {

using RequiredPlugin = tcv::dom::ActionOrigin;

} // namespace tcv::profiles
