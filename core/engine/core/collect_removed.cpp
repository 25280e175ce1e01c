#include "core/engine/core/collect_removed.h"

#include "devices/catalogue/model_info.h"

namespace tcv {
namespace {

constexpr const char back_to_parent_id[] = "com.orvane.tactiva.profile.backtoparent";
constexpr const char next_page_id[] = "com.orvane.tactiva.page.next";
constexpr const char previous_page_id[] = "com.orvane.tactiva.page.previous";

} // namespace

std::vector<actions::RemovedAction> collect_removed(const profiles::Storage &store, const std::string &model_key,
                                                    const profiles::Storage::action_query_t &query)
{
    const bool automatic_navigation = (hw::model_info(model_key).flags & hw::model_flag::PageNavigationKeys) != 0;
    std::vector<actions::RemovedAction> removed;
    store.visit_actions(query, [&](const Address &address, const dom::Action &action) {
        if (action.UUID.empty() || action.UUID == back_to_parent_id)
            return;
        if (automatic_navigation && (action.UUID == next_page_id || action.UUID == previous_page_id))
            return;
        removed.push_back({action.UUID, action.GenerationID, address.controller});
    });
    return removed;
}

profiles::Storage::action_query_t removal_query_for_page(const uuids::uuid &page)
{
    profiles::Storage::action_query_t query;
    query.page = page;
    query.into_folders = true;
    query.into_containers = true;
    return query;
}

profiles::Storage::action_query_t removal_query_for_umbrella(const uuids::uuid &umbrella)
{
    profiles::Storage::action_query_t query;
    query.umbrella = umbrella;
    query.into_folders = true;
    query.into_containers = true;
    return query;
}

} // namespace tcv
