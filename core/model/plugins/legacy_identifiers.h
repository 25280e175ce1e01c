#pragma once
// Action identifiers that older profiles still carry, and the first-party plug-ins whose actions
// the application can name even when the plug-in itself is not installed.

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/model/dom/action.h"

namespace tcv::dom {

// Retired identifier to the identifier that replaced it: exact, case-sensitive keys, one step
// (no successor is itself a key). The same table the profile readers apply to every action.
extern const std::unordered_map<std::string, std::string> &legacy_action_ids;

struct KnownPluginOrigin {
    ActionOrigin origin;
    std::unordered_set<std::string> action_ids;
};

// First-party plug-ins with the action identifiers they provide, in lookup order.
extern const std::vector<KnownPluginOrigin> known_plugin_origins;

// The identifier to use for an action identifier: its successor when it is retired, else itself.
std::string current_action_id(const std::string &action_id);

// The origin of the first known first-party plug-in that provides the identifier, or nothing.
std::optional<ActionOrigin> known_plugin_origin(const std::string &action_id);

} // namespace tcv::dom
