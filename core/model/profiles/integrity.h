#pragma once
// Repairs that every profile passes through before the store attaches it. Each works on the
// document in memory and says whether it changed it; the caller writes the manifests back when
// any did.
//
// The action repairs visit the actions of the profile's pages (the default page included) and,
// depth first, the children of containers; they do not enter folder pages.

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

#include "core/model/dom/action.h"
#include "core/model/dom/umbrella.h"
#include "core/base/util/uuid.h"

namespace tcv::profiles {

struct patch_result_t {
    bool ok = true;
    bool changed = false;
    std::string error; // set when ok is false
};

using origin_callback_t = std::function<std::optional<tcv::dom::ActionOrigin>(const std::string &type_id)>;

// Fills in a missing device id and model, drops empty background entries, gives the parent
// company's peripherals their canonical device id, gives typed actions without a unique id a
// fresh one, and adds an empty controller for every controller kind of the model that a page or
// folder page lacks. Only the background, device id and unique id repairs count as changes.
patch_result_t restore_profile_integrity(tcv::dom::Umbrella &umbrella);

// Records, in every action that has no origin yet, the plug-in that the callback names for its
// type. Throws std::bad_function_call when the callback is empty and such an action is met.
patch_result_t patch_action_origins(tcv::dom::Umbrella &umbrella, const origin_callback_t &resolver);

// Gives every action whose unique id is already taken (by the set, or by an action visited
// before it) a fresh one; the ids kept are added to the set.
patch_result_t patch_duplicate_action_unique_ids(tcv::dom::Umbrella &umbrella,
                                                 std::unordered_set<uuids::uuid> &taken);
// The same with the taken ids in two sets: those of the store, left unchanged, and those met so
// far, to which the ids kept are added.
patch_result_t patch_duplicate_action_unique_ids(tcv::dom::Umbrella &umbrella,
                                                 const std::unordered_set<uuids::uuid> &stored,
                                                 std::unordered_set<uuids::uuid> &met);

// The steps of restore_profile_integrity that other operations reuse.
bool add_action_unique_id(tcv::dom::Action &action);
void add_missing_controllers(tcv::dom::Profile &page, const std::string &model);

// The device model given to profiles that name none.
inline constexpr const char fallback_device_model[] = "31VKM4401";

} // namespace tcv::profiles
