#pragma once
// Read-only walks over parts of the profile tree and the collectors built on them: the plug-ins
// that stored content depends on, and one stash per action for packing or peeking.

#include <bitset>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/model/dom/action.h"
#include "core/model/dom/address.h"
#include "core/model/dom/page.h"
#include "core/model/dom/umbrella.h"
#include "core/model/profiles/stash.h"
#include "core/model/profiles/storage.h"

namespace tcv::profiles::utils {

// Where a walk starts: a profile, a page, a controller or an action. A null pointer visits nothing.
using visit_root_t = std::variant<const tcv::dom::Umbrella *, const tcv::dom::Profile *,
                                  const tcv::dom::Controller *, const tcv::dom::Action *>;

// Bit 0: descend into the child actions of every visited action.
using visit_options_t = std::bitset<1>;
inline constexpr std::size_t into_children_bit = 0;

using action_visitor_t = std::function<void(const tcv::dom::Action &)>;

// Depth first, pre-order. A profile visits its pages (default page included), a page its
// controllers and then its folder pages, a controller its actions. Each reachable action is
// visited once; exceptions of the visitor pass through.
void visit_actions(const visit_root_t &root, visit_options_t options, const action_visitor_t &visitor);

} // namespace tcv::profiles::utils

namespace tcv::profiles {

// Plug-ins whose uuid begins with this belong to the application itself and are never required.
inline constexpr char built_in_plugin_prefix[] = "com.orvane.tactiva.";

// One entry per plug-in uuid, with the highest version any selected action was made with; no
// defined order. Actions without a plug-in record and built-in plug-ins are left out.
std::vector<tcv::dom::ActionOrigin> collect_required_plugins(const Storage &store,
                                                             const Storage::action_query_t &query);
// The same over every action of the device, child actions and folder pages included.
std::vector<tcv::dom::ActionOrigin> collect_required_plugins_for_device(const Storage &store,
                                                                        const std::string &device_id);
// The same over the stashed action and the stashed page, child actions and folder pages included.
std::vector<tcv::dom::ActionOrigin> collect_required_plugins_for_stash(const Stash &stash);

// One stash per action placed directly on a page of the device (folder pages and child actions
// are not visited; a folder action's stash carries its folder pages), in visiting order.
std::vector<std::shared_ptr<Stash>> collect_root_actions_for_device(const Storage &store,
                                                                    const std::string &device_id,
                                                                    bool with_images);
// One stash per address, in order; an address that gives no stash is skipped.
std::vector<std::shared_ptr<Stash>> store_actions(const Storage &store,
                                                  const std::vector<tcv::Address> &addresses,
                                                  bool with_images);

// The names of the device's profiles in the order of its profile map; empty for an unknown device.
std::vector<std::string> profile_names_for_device(const Storage &store, const std::string &device_id);

} // namespace tcv::profiles
