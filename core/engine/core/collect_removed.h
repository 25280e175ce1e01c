#pragma once
// Which deleted stored actions are reported to listeners of actions_removed.

#include <string>
#include <vector>

#include "core/engine/core/removed_action.h"
#include "core/model/profiles/storage.h"

namespace tcv {

// The actions the query selects, in visiting order, except those without an identifier,
// back-to-parent actions and, on models that keep page navigation keys by themselves, the
// next-page and previous-page actions: those come and go with their pages, not by the user.
std::vector<actions::RemovedAction> collect_removed(const profiles::Storage &store, const std::string &model_key,
                                                    const profiles::Storage::action_query_t &query);

// The query that selects the page (or profile) with its folders and the children of containers.
profiles::Storage::action_query_t removal_query_for_page(const uuids::uuid &page);
profiles::Storage::action_query_t removal_query_for_umbrella(const uuids::uuid &umbrella);

} // namespace tcv
