#pragma once
// Action type identifiers that newer identifiers replaced. Profiles saved earlier still carry the
// old ones; every action read from a profile passes through this table.

#include <string>
#include <unordered_map>

#include "core/model/dom/action.h"

namespace tcv::dom::profile {

// Old identifier to its successor; exact, case-sensitive keys. No successor is itself a key.
extern const std::unordered_map<std::string, std::string> action_renames;

// Gives a retired identifier its successor and drops the action's plug-in origin, which named
// the plug-in of the old identifier. Child actions are left to the caller's walk.
void rename_legacy_action(Action &action);

} // namespace tcv::dom::profile
