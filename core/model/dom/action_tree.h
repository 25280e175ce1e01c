#pragma once
// Links that actions carry in their settings (the page a folder opens, the profile an action
// switches to), and walks over an action with its child actions.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/dom/action.h"
#include "core/model/dom/controller_kind.h"
#include "core/model/dom/page.h"
#include "core/base/util/uuid.h"

namespace tcv {

// True only for "com.orvane.tactiva.profile.openchild", byte for byte.
bool is_folder_action_id(std::string_view type_id) noexcept;

// Sets "ProfileUUID" to the page's lower-case text; settings that are not an object are replaced
// by an empty object first.
void set_folder_profile_uuid(dom::Action &action, const uuids::uuid &page);

// The profile an action names: "DeviceUUID" and "ProfileUUID" of its settings.
struct ProfileLink {
    std::string device_id;  // empty when missing or not text
    uuids::uuid umbrella;   // nil when missing or not UUID text
};
ProfileLink profile_link(const dom::Action &action);
void set_profile_link(dom::Action &action, const std::string &device_id, const uuids::uuid &umbrella);

// The descendants of a that b does not have, compared by "ActionID". Only descendants with a type
// id and an instance id take part; each one found is copied with its subtree, and the walk still
// enters it, so its own children may follow on their own.
std::vector<dom::Action> child_actions_not_in(const dom::Action &a, const dom::Action &b);

// One action of a tree, as the plug-in requirements see it.
struct ActionTypeRecord {
    std::string type_id;
    std::optional<std::string> generation_id;
    std::int32_t controller = 0;
};
// Appends a record for the action and each descendant (parent before children) that has a type
// id, all with the given controller kind.
void collect_action_records(const dom::Action &action, tcv::Controller kind,
                            std::vector<ActionTypeRecord> &records);

// Returns true when the visitor changed something; every action is visited regardless.
using action_visitor_t = std::function<bool(dom::Action &)>;

// The action, then its children in order, depth first; true when any call returned true.
bool visit_action_tree(dom::Action &action, const action_visitor_t &visitor);
// visit_action_tree for every action on every controller of the page; folders are not entered.
bool visit_page_actions(dom::Profile &page, const action_visitor_t &visitor);

} // namespace tcv
