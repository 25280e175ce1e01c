#pragma once
// Brings stored actions whose settings predate their current form up to date, once at start-up:
// a temporary live action of each stored record upgrades itself, the upgraded record replaces
// the stored one, and every changed page is written back once.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/model/dom/action.h"
#include "core/model/dom/address.h"
#include "core/model/profiles/storage.h"

class TCVAction0;

namespace tcv::actions {
class Factory;
}

namespace tcv {

// Addresses of the stored actions whose identifier is one of the list's, in visiting order: every
// page of every profile of every device, children of containers included, folders not.
template <typename List>
std::vector<tcv::Address> collect_all_actions_for_types(tcv::profiles::Storage &store, const List &types)
{
    std::vector<tcv::Address> found;
    tcv::profiles::Storage::action_query_t query;
    query.into_folders = false;
    query.into_containers = true;
    store.visit_actions(query, [&](const tcv::Address &address, const tcv::dom::Action &action) {
        const bool wanted = std::any_of(std::begin(types), std::end(types),
                                        [&](const auto &type) { return action.UUID == type; });
        if (wanted)
            found.push_back(address);
    });
    return found;
}

// Makes the temporary live action of a stored record; null when none can be made.
using action_maker_t = std::function<std::shared_ptr<TCVAction0>(const tcv::dom::Action &)>;

void patch_outdated_action_settings(tcv::profiles::Storage &store, tcv::actions::Factory &factory);
void patch_outdated_action_settings(tcv::profiles::Storage &store, const action_maker_t &make_action);

} // namespace tcv
