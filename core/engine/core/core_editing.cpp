#include "core/engine/core/collect_removed.h"
#include "core/engine/core/core.h"
#include "core/engine/core/viewmodel_calls.h"
#include "core/model/packaging/importer.h"
#include "core/model/profiles/storage.h"

namespace tcv {

bool Core::set_umbrella_name(const uuids::uuid &umbrella, const std::string &name)
{
    const auto *record = mProfiles->find_umbrella_record(umbrella);
    if (!record)
        return false;
    const std::string device_id = record->Device.UUID;
    const bool stored = mProfiles->set_umbrella_name(umbrella, name);
    // A name that was not written still changed in memory, where the views read it.
    emit umbrella_changed(device_id);
    return stored;
}

bool Core::set_umbrella_smart_profile_process(const uuids::uuid &umbrella, const std::string &app_identifier)
{
    return mProfiles->set_umbrella_smart_profile_process(umbrella, app_identifier);
}

void Core::redisplay_device(const std::string &device_id)
{
    if (auto *device = device_entry(device_id))
        (void)vmcalls::switch_to_profile(*device, vmcalls::displayed_location(*device).page, 0);
}

bool Core::set_umbrella_background(const uuids::uuid &umbrella, Controller::Value kind, const std::string &image)
{
    const auto *record = mProfiles->find_umbrella_record(umbrella);
    if (!record)
        return false;
    const std::string device_id = record->Device.UUID;
    if (!mProfiles->set_controller_background_image0(umbrella, kind, image))
        return false;
    redisplay_device(device_id);
    return true;
}

bool Core::set_page_controller_background(const uuids::uuid &page, Controller kind, const std::string &image)
{
    const auto location = mProfiles->locate_page(page);
    if (!location)
        return false;
    const std::string device_id = location.umbrella->Device.UUID;
    if (!mProfiles->set_controller_background_image(page, kind, image))
        return false;
    redisplay_device(device_id);
    return true;
}

uuids::uuid Core::add_page(const std::string &device_id, const uuids::uuid &umbrella, int position)
{
    auto *device = device_entry(device_id);
    if (!device)
        return {};
    const auto page = vmcalls::add_page(*device, umbrella, position < 1 ? 0 : position);
    if (!page.is_nil())
        emit umbrella_changed(device_id);
    return page;
}

uuids::uuid Core::clone_page(const std::string &device_id, int index)
{
    auto *device = device_entry(device_id);
    if (!device)
        return {};
    const auto page = vmcalls::clone_page(*device, index);
    if (!page.is_nil())
        emit umbrella_changed(device_id);
    return page;
}

uuids::uuid Core::restore_page(const std::shared_ptr<profiles::Stash> &stash, const uuids::uuid &umbrella,
                               int position)
{
    const auto *record = mProfiles->find_umbrella_record(umbrella);
    if (!record)
        return {};
    const std::string device_id = record->Device.UUID;
    auto *device = device_entry(device_id);
    if (!device)
        return {};
    const auto page = vmcalls::restore_page(*device, stash, umbrella, position);
    if (!page.is_nil())
        emit umbrella_changed(device_id);
    return page;
}

bool Core::delete_page(const std::string &device_id, int index)
{
    auto *device = device_entry(device_id);
    if (!device)
        return false;
    const auto shown = vmcalls::displayed_location(*device);
    std::vector<actions::RemovedAction> removed;
    if (const auto location = mProfiles->locate_page(shown.page)) {
        const auto &pages = location.umbrella->Pages.Pages;
        if (index >= 0 && static_cast<std::size_t>(index) < pages.size()) {
            // Removing the only page removes the whole profile, default page and all.
            const auto query = pages.size() == 1 ? removal_query_for_umbrella(location.umbrella->UUID)
                                                 : removal_query_for_page(pages[static_cast<std::size_t>(index)]);
            removed = collect_removed(*mProfiles, shown.model, query);
        }
    }
    if (!vmcalls::remove_page(*device, index))
        return false;
    emit umbrella_changed(device_id);
    if (!removed.empty())
        emit actions_removed(removed);
    return true;
}

bool Core::delete_umbrella(const uuids::uuid &umbrella, bool skip_reporting)
{
    const auto *record = mProfiles->find_umbrella_record(umbrella);
    if (!record)
        return false;
    const std::string device_id = record->Device.UUID;
    auto *device = device_entry(device_id);
    if (!device)
        return false;
    const auto shown = vmcalls::displayed_location(*device);
    std::vector<actions::RemovedAction> removed;
    if (!skip_reporting)
        removed = collect_removed(*mProfiles, shown.model, removal_query_for_umbrella(umbrella));

    // A displayed profile is never deleted from under the device: it moves away first.
    if (shown.umbrella == umbrella) {
        uuids::uuid next;
        for (const auto *stored : mProfiles->devices(device_id))
            for (const auto &[id, other] : stored->umbrellas)
                if (next.is_nil() && id != umbrella)
                    next = id;
        if (next.is_nil())
            next = mProfiles->create_new_umbrella(device_id, true);
        if (next.is_nil() || !vmcalls::switch_to_profile(*device, next, 0))
            return false;
    }
    if (!mProfiles->delete_umbrella(umbrella))
        return false;
    emit umbrella_changed(device_id);
    if (!removed.empty())
        emit actions_removed(removed);
    return true;
}

bool Core::restore_backup(const std::filesystem::path &backup)
{
    drop_device_entries();
    const bool restored = mImporter->restore_backup(backup);
    make_device_viewmodels();
    return restored;
}

} // namespace tcv
