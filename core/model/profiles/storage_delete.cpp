#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "core/model/dom/action_tree.h"
#include "core/model/dom/folder_link.h"
#include "core/base/logging/logging.h"
#include "core/model/profiles/images.h"
#include "core/model/profiles/storage.h"
#include "core/model/profiles/store_log.h"
#include "core/base/util/path_checks.h"

namespace fs = std::filesystem;

namespace tcv::profiles {
namespace {

using namespace store_log;

constexpr const char images_folder_name[] = "Images";

// Removes the folder with everything in it, but only when it lies inside the container: a record
// read from disk may name any folder. A refused folder reports EPERM.
void remove_folder_inside(const fs::path &folder, const fs::path &container, std::error_code &ec)
{
    ec.clear();
    if (!tcv::is_inside_for_removal(folder, container)) {
        ec = std::make_error_code(std::errc::operation_not_permitted);
        return;
    }
    fs::remove_all(folder, ec);
}

// A reference may name any file; only the page's own image files are deleted.
void delete_action_images(tcv::dom::Action &action, const fs::path &page_folder)
{
    if (page_folder.empty())
        return;
    const fs::path images = page_folder / images_folder_name;
    details::visit_action_images(action, [&images](fs::path &image) {
        if (!tcv::is_inside_for_removal(image, images))
            return;
        std::error_code ignored;
        fs::remove(image, ignored);
    });
}

// Where delete_profile found the page; container is the page whose folder pages hold it.
struct page_place {
    tcv::dom::Umbrella *umbrella = nullptr;
    tcv::dom::Profile *page = nullptr;
    tcv::dom::Profile *container = nullptr; // null for a top-level or default page
};

bool find_folder_page(tcv::dom::Profile &container, const uuids::uuid &uuid, page_place &place)
{
    if (const auto it = container.children.find(uuid); it != container.children.end()) {
        place.page = &it->second;
        place.container = &container;
        return true;
    }
    for (auto &[child_uuid, child] : container.children)
        if (find_folder_page(child, uuid, place))
            return true;
    return false;
}

// Top-level and default pages of every profile first, then folder pages at any depth.
page_place find_page_for_deletion(Storage::device_map_t &devices, const uuids::uuid &uuid)
{
    for (auto &[id, device] : devices)
        for (auto &[umbrella_uuid, umbrella] : device.umbrellas)
            if (const auto it = umbrella.Pages.profiles.find(uuid); it != umbrella.Pages.profiles.end())
                return {&umbrella, &it->second, nullptr};
    page_place place;
    for (auto &[id, device] : devices)
        for (auto &[umbrella_uuid, umbrella] : device.umbrellas)
            for (auto &[page_uuid, page] : umbrella.Pages.profiles)
                if (find_folder_page(page, uuid, place)) {
                    place.umbrella = &umbrella;
                    return place;
                }
    return {};
}

} // namespace

bool Storage::delete_device(const std::string &device_id)
{
    const auto device = device_map.find(device_id);
    if (device == device_map.end()) {
        warn(__PRETTY_FUNCTION__, "Device not found %s", device_id.c_str());
        return false;
    }
    std::vector<uuids::uuid> umbrellas;
    umbrellas.reserve(device->second.umbrellas.size());
    for (const auto &[uuid, umbrella] : device->second.umbrellas)
        umbrellas.push_back(uuid);

    for (const auto &uuid : umbrellas)
        if (!delete_umbrella(uuid)) {
            warn(__PRETTY_FUNCTION__, "Failed to delete umbrella %s for %s", text(uuid).c_str(), device_id.c_str());
            return false;
        }
    device_map.erase(device_id);
    return true;
}

bool Storage::delete_umbrella(const uuids::uuid &uuid)
{
    const auto *umbrella = find_umbrella_record(uuid);
    if (!umbrella) {
        warn(__PRETTY_FUNCTION__, "Umbrella not found %s", text(uuid).c_str());
        return false;
    }

    std::error_code ec;
    remove_folder_inside(umbrella->folder, root_folder, ec);
    if (ec) {
        warn(__PRETTY_FUNCTION__, "Failed deleting umbrella %s: (%d) %s", text(uuid).c_str(), ec.value(),
             ec.message().c_str());
        return false;
    }

    const auto device = device_map.find(umbrella->Device.UUID);
    if (device == device_map.end())
        return false;
    device->second.umbrellas.erase(uuid);
    return true;
}

bool Storage::delete_profile(const uuids::uuid &uuid)
{
    const auto place = find_page_for_deletion(device_map, uuid);
    if (!place.page) {
        warn(__PRETTY_FUNCTION__, "Profile not found %s", text(uuid).c_str());
        return false;
    }
    auto &pages = place.umbrella->Pages.Pages;
    if (!place.container && pages.size() == 1 && pages.front() == uuid)
        return delete_umbrella(place.umbrella->UUID);

    // Children first, so that a failure never leaves a folder page without its parent's folder.
    std::vector<fs::path> folders;
    visit_profile_tree(*place.page, [&folders](const tcv::dom::Profile &each) { folders.push_back(each.folder); });
    const fs::path pages_folder = place.umbrella->folder / pages_folder_name();
    for (const auto &folder : folders) {
        std::error_code ec;
        remove_folder_inside(folder, pages_folder, ec);
        if (ec)
            warn(__PRETTY_FUNCTION__, "Failed deleting profile '%s': %s", folder.c_str(), ec.message().c_str());
    }

    // The page that holds the folder page, rather than its parent link, which is only as good as
    // the manifest it was read from.
    if (place.container) {
        return update_profile_value(place.container->UUID, [&uuid](tcv::dom::Profile &record) {
            record.children.erase(uuid);
            return true;
        });
    }

    // A page that is gone from disk is gone: the result is false only when the profile's manifest
    // could not be written without it.
    bool inconsistent = false;
    const bool written = update_umbrella_value(place.umbrella->UUID, [&](tcv::dom::Umbrella &record) {
        record.Pages.profiles.erase(uuid);
        auto &list = record.Pages.Pages;
        const auto it = std::find(list.begin(), list.end(), uuid);
        if (it == list.end()) {
            // The default page is not in the list; a profile must not keep naming a deleted one.
            if (record.Pages.Default == uuid) {
                record.Pages.Default = {};
                return true;
            }
            warn(__PRETTY_FUNCTION__, "%s", "Deleting page: failed to update ordered pages list (inconsistent)");
            inconsistent = true;
            return false;
        }
        if (record.Pages.Current == uuid)
            record.Pages.Current = std::next(it) != list.end() ? *std::next(it) : *std::prev(it);
        list.erase(it);
        return true;
    });
    return written || inconsistent;
}

bool Storage::delete_action(const tcv::Address &address)
{
    return update_profile_value(address.page, [&](tcv::dom::Profile &page) {
        return remove_action_at(page, address.controller, address.coordinates);
    });
}

bool Storage::delete_actions(const uuids::uuid &page_uuid,
                             const std::function<bool(const tcv::dom::Action &)> &predicate)
{
    return update_profile_value(page_uuid, [&](tcv::dom::Profile &page) {
        std::vector<std::pair<tcv::Controller, tcv::Coordinates>> chosen;
        for (const auto &[kind, controller] : page.Controllers)
            for (const auto &[position, action] : controller.Actions)
                if (predicate(action))
                    chosen.emplace_back(kind, position);
        bool removed = false;
        for (const auto &[kind, position] : chosen)
            removed = remove_action_at(page, kind, position) || removed;
        return removed;
    });
}

bool Storage::remove_action_at(tcv::dom::Profile &page, tcv::Controller kind, const tcv::Coordinates &position)
{
    const auto controller = page.Controllers.find(kind);
    if (controller == page.Controllers.end())
        return false;
    const auto found = controller->second.Actions.find(position);
    if (found == controller->second.Actions.end())
        return false;

    delete_action_images(found->second, page.folder);
    if (tcv::is_folder_action_id(found->second.UUID)) {
        // Only this page's own folder page goes: a link read from disk may name any page.
        const uuids::uuid child = tcv::folder_profile_uuid(found->second);
        if (!child.is_nil() && page.children.contains(child))
            delete_profile(child);
    }
    // Deleting the folder page ran its own transaction on this page; the entry is found again.
    controller->second.Actions.erase(position);
    return true;
}

} // namespace tcv::profiles
