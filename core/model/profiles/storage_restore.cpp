#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/model/dom/action_tree.h"
#include "core/model/dom/profile_folder.h"
#include "core/base/logging/logging.h"
#include "core/model/profiles/stash_clone.h"
#include "core/model/profiles/storage.h"
#include "core/model/profiles/store_log.h"

namespace tcv::profiles {
namespace {

using namespace store_log;

// A restore that keeps the stashed uuids must not meet a page the store already has: its copy
// would be written over that page's folder and the store would hold one uuid twice.
bool clashes_with_stored_page(const Storage &store, const tcv::dom::Profile &stashed, options_t options)
{
    if (options.test(fresh_uuids_bit))
        return false;
    if (store.locate_page(stashed.UUID)) {
        log_printf(1, __PRETTY_FUNCTION__, "Page %s already exists in the store", text(stashed.UUID).c_str());
        return true;
    }
    for (const auto &[uuid, child] : stashed.children)
        if (clashes_with_stored_page(store, child, options))
            return true;
    return false;
}

// Inserts the restored action into the children of the container that the address's path leads
// to, at its last element (clamped to the end).
bool restore_into_container(Storage &store, const tcv::Address &address, const Stash &stash,
                            const clone::Config &config)
{
    tcv::Address container_address = address;
    const std::size_t index = container_address.path.back();
    container_address.path.pop_back();
    tcv::dom::Action *container = store.get_action(container_address);
    if (!container)
        return false;
    auto copy = clone::clone_action(stash.action.value(), address, action_clone_config(config, stash.action.value()));
    if (!copy)
        return false;
    auto &children = container->Actions;
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(std::min(index, children.size())),
                    std::move(*copy));
    return true;
}

// Places the restored action at the address's coordinates, with a copy of the stashed page for a
// folder action; the copy's uuid goes to restored_page.
bool restore_at_position(Storage &store, const tcv::Address &address, const Stash &stash,
                         const Storage::page_location &target, clone::Config config, uuids::uuid &restored_page)
{
    auto &controllers = target.page->Controllers;
    const auto controller = controllers.find(address.controller);
    if (controller == controllers.end())
        return false;
    if (controller->second.Actions.contains(address.coordinates))
        return false;
    const tcv::dom::Action &stashed = stash.action.value();
    if (tcv::is_folder_action_id(stashed.UUID) != stash.profile.has_value())
        return false;
    if (stash.profile && clashes_with_stored_page(store, *stash.profile, config.options))
        return false;

    auto action = clone::clone_action(stashed, address, action_clone_config(config, stashed));
    if (!action)
        return false;
    if (stash.profile) {
        const bool target_is_folder = !target.page->parent.is_nil();
        config.path = target.umbrella->folder / pages_folder_name();
        config.depth = target_is_folder ? 2 : 1;
        auto page = clone::clone_profile(*stash.profile, config);
        if (!page)
            return false;
        restored_page = page->UUID;
        tcv::set_folder_profile_uuid(*action, page->UUID);
        page->parent = target.page->UUID;
        const uuids::uuid key = page->UUID;
        target.page->children.insert_or_assign(key, std::move(*page));
    }
    controller->second.Actions.emplace(address.coordinates, std::move(*action));
    return true;
}

// The steps that restore_page and restore_default_page share once the target is checked: the
// stashed page is cloned into the profile's pages folder, the callback puts it into the profile,
// and the profile's manifest is written. `function` names the caller in the log.
bool add_restored_page(Storage &store, const tcv::dom::Umbrella &record, const Stash &stash, uuids::uuid &new_page,
                       options_t options, const filter_cb_t &filter, const char *function,
                       const std::function<void(tcv::dom::Umbrella &, const uuids::uuid &)> &place)
{
    if (clashes_with_stored_page(store, *stash.profile, options))
        return false;
    clone::Config config = stash_clone_config(record, stash, options, filter);
    config.path = record.folder / pages_folder_name();
    config.depth = 0;
    auto page = clone::clone_profile(*stash.profile, config);
    if (!page) {
        log_printf(1, function, "Failed to clone profile for %s", text(record.UUID).c_str());
        return false;
    }
    const uuids::uuid umbrella = record.UUID;
    const uuids::uuid uuid = page->UUID;
    const bool written = store.update_umbrella_value(umbrella, [&](tcv::dom::Umbrella &target) {
        place(target, uuid);
        target.Pages.profiles.insert_or_assign(uuid, std::move(*page));
        return true;
    });
    if (written)
        new_page = uuid;
    return written;
}

} // namespace

bool Storage::restore_action(const tcv::Address &address, const std::shared_ptr<Stash> &stash,
                             uuids::uuid &restored_page, options_t options, const filter_cb_t &filter)
{
    const auto target = locate_page(address.page);
    if (!target || !stash)
        return false;
    clone::Config config = stash_clone_config(*target.umbrella, *stash, options, filter);
    config.path = target.page->folder;
    config.depth = target.page->parent.is_nil() ? 0 : 1;

    uuids::uuid page;
    const bool placed = address.path.empty() ? restore_at_position(*this, address, *stash, target, config, page)
                                             : restore_into_container(*this, address, *stash, config);
    if (!placed)
        return false;
    // The page's manifest may fail to write; the restored records stay in memory all the same
    // and reach the disk with the page's next write.
    if (!tcv::export_profile(*target.page, options)) {
        restored_page = uuids::uuid();
        return false;
    }
    if (!page.is_nil())
        restored_page = page;
    return true;
}

bool Storage::restore_page(const std::shared_ptr<Stash> &stash, const uuids::uuid &umbrella, std::size_t position,
                           uuids::uuid &new_page, options_t options, const filter_cb_t &filter)
{
    if (!stash || !stash->profile) {
        log_printf(1, __PRETTY_FUNCTION__, "Action cannot be restored as page %s", text(umbrella).c_str());
        return false;
    }
    const tcv::dom::Umbrella *record = find_umbrella_record(umbrella);
    if (!record) {
        log_printf(1, __PRETTY_FUNCTION__, "Target umbrella does not exist %s", text(umbrella).c_str());
        return false;
    }
    if (filter) {
        Filter request;
        request.address.device_id = record->Device.UUID;
        request.depth = 0;
        // The position travels as a signed 32-bit value: the largest size_t arrives as -1.
        request.page_index =
            static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(position)));
        request.target.emplace<Filter::accept_page>(&*stash->profile);
        if (!filter(Filter::accept_page, request)) {
            log_printf(3, __PRETTY_FUNCTION__, "Filtered out page for %s", record->Device.UUID.c_str());
            return false;
        }
    }
    return add_restored_page(*this, *record, *stash, new_page, options, filter, __PRETTY_FUNCTION__,
                             [position](tcv::dom::Umbrella &target, const uuids::uuid &uuid) {
                                 auto &pages = target.Pages.Pages;
                                 const auto at = std::min(position, pages.size());
                                 pages.insert(pages.begin() + static_cast<std::ptrdiff_t>(at), uuid);
                                 if (target.Pages.Current.is_nil())
                                     target.Pages.Current = uuid;
                             });
}

bool Storage::restore_default_page(const std::shared_ptr<Stash> &stash, const uuids::uuid &umbrella,
                                   uuids::uuid &new_page, options_t options, const filter_cb_t &filter)
{
    if (!stash || !stash->profile)
        return false;
    const tcv::dom::Umbrella *record = find_umbrella_record(umbrella);
    if (!record) {
        log_printf(1, __PRETTY_FUNCTION__, "Target umbrella does not exist %s", text(umbrella).c_str());
        return false;
    }
    if (!record->Pages.Default.is_nil()) {
        log_printf(1, __PRETTY_FUNCTION__, "Target umbrella already has a default page %s", text(umbrella).c_str());
        return false;
    }
    return add_restored_page(*this, *record, *stash, new_page, options, filter, __PRETTY_FUNCTION__,
                             [](tcv::dom::Umbrella &target, const uuids::uuid &uuid) { target.Pages.Default = uuid; });
}

} // namespace tcv::profiles
