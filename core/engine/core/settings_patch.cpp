#include "core/engine/core/settings_patch.h"

#include <unordered_set>

#include "actions/core/action0.h"
#include "actions/core/factory.h"

namespace tcv {
namespace {

// Sound-board actions that name their file only by the "path" setting.
constexpr const char *outdated_types[] = {"com.orvane.tactiva.soundboard.playaudio"};

} // namespace

void patch_outdated_action_settings(tcv::profiles::Storage &store, tcv::actions::Factory &factory)
{
    patch_outdated_action_settings(store, [&factory](const tcv::dom::Action &record) {
        return factory.create(record, false);
    });
}

void patch_outdated_action_settings(tcv::profiles::Storage &store, const action_maker_t &make_action)
{
    const auto addresses = collect_all_actions_for_types(store, outdated_types);
    if (addresses.empty())
        return;

    std::unordered_set<uuids::uuid> changed_pages;
    for (const auto &address : addresses) {
        // The store hands over the action at the address's position; for an action inside a
        // container that is the container, whose upgrade query answers false.
        store.update_action_value(address, [&](tcv::dom::Action &record) {
            const auto action = make_action(record);
            if (!action || !action->hasResourceFile())
                return false;
            action->storeSettings();
            record = action->action();
            changed_pages.insert(address.page);
            // Pages are written once each below, however many of their actions changed.
            return false;
        });
    }
    for (const auto &page : changed_pages)
        store.update_profile_value(page, [](tcv::dom::Profile &) { return true; });
}

} // namespace tcv
