#include "core/model/profiles/storage.h"

#include <utility>

namespace tcv::profiles {
namespace {

// Shared by the const and mutable lookups: Store is Storage or const Storage.
template <typename Location, typename Store>
Location locate_page_in(Store &store, const uuids::uuid &uuid, const std::string &device_id)
{
    auto search = [&](auto &device) -> Location {
        for (auto &[umbrella_uuid, umbrella] : device.umbrellas)
            for (auto &[page_uuid, page] : umbrella.Pages.profiles) {
                if (page_uuid == uuid)
                    return {&device, &umbrella, &page};
                if (auto *folder = Storage::find_profile(page, uuid))
                    return {&device, &umbrella, folder};
            }
        return {};
    };
    if (!device_id.empty()) {
        const auto it = store.device_map.find(device_id);
        return it == store.device_map.end() ? Location{} : search(it->second);
    }
    for (auto &[id, device] : store.device_map)
        if (auto found = search(device))
            return found;
    return {};
}

template <typename Page>
Page *find_profile_in(Page &page, const uuids::uuid &uuid)
{
    for (auto &[child_uuid, child] : page.children) {
        if (child_uuid == uuid)
            return &child;
        if (auto *found = find_profile_in(child, uuid))
            return found;
    }
    return nullptr;
}

template <typename Action, typename Store>
Action *get_action_in(Store &store, const tcv::Address &address)
{
    if (!address.is_valid())
        return nullptr;
    const auto location = store.locate_page(address.page, address.device_id);
    if (!location)
        return nullptr;
    const auto controller = location.page->Controllers.find(address.controller);
    if (controller == location.page->Controllers.end())
        return nullptr;
    const auto action = controller->second.Actions.find(address.coordinates);
    if (action == controller->second.Actions.end())
        return nullptr;
    Action *current = &action->second;
    for (const std::size_t index : address.path) {
        if (index >= current->Actions.size())
            return nullptr;
        current = &current->Actions[index];
    }
    return current;
}

tcv::Address page_address(const std::string &device_id, const uuids::uuid &page)
{
    tcv::Address address;
    address.device_id = device_id;
    address.page = page;
    return address;
}

void visit_umbrella(const tcv::dom::Umbrella &umbrella, const Storage::action_query_t &query,
                    const Storage::action_visitor_t &visitor)
{
    for (const auto &[uuid, page] : umbrella.Pages.profiles)
        for_each_page_action(page_address(umbrella.Device.UUID, uuid), page, query.into_folders,
                             query.into_containers, visitor);
}

void visit_device(const tcv::dom::Device &device, const Storage::action_query_t &query,
                  const Storage::action_visitor_t &visitor)
{
    for (const auto &[uuid, umbrella] : device.umbrellas)
        visit_umbrella(umbrella, query, visitor);
}

} // namespace

std::vector<const tcv::dom::Device *> Storage::devices(const std::string &device_id) const
{
    std::vector<const tcv::dom::Device *> result;
    if (!device_id.empty()) {
        if (const auto it = device_map.find(device_id); it != device_map.end())
            result.push_back(&it->second);
        return result;
    }
    for (const auto &[id, device] : device_map)
        result.push_back(&device);
    return result;
}

std::vector<tcv::dom::Device *> Storage::mutable_devices(const std::string &device_id)
{
    std::vector<tcv::dom::Device *> result;
    if (!device_id.empty()) {
        if (const auto it = device_map.find(device_id); it != device_map.end())
            result.push_back(&it->second);
        return result;
    }
    for (auto &[id, device] : device_map)
        result.push_back(&device);
    return result;
}

std::vector<uuids::uuid> Storage::find_umbrellas(
    const std::function<bool(const tcv::dom::Umbrella &)> &predicate, const std::string &device_id) const
{
    std::vector<uuids::uuid> result;
    for (const auto *device : devices(device_id))
        for (const auto &[uuid, umbrella] : device->umbrellas)
            if (predicate(umbrella))
                result.push_back(uuid);
    return result;
}

uuids::uuid find_umbrella(const Storage &store,
                          const std::function<bool(const tcv::dom::Umbrella &)> &predicate,
                          const std::string &device_id)
{
    for (const auto *device : store.devices(device_id))
        for (const auto &[uuid, umbrella] : device->umbrellas)
            if (predicate(umbrella))
                return uuid;
    return {};
}

const tcv::dom::Profile *Storage::find_profile(const tcv::dom::Profile &page, const uuids::uuid &uuid)
{
    return find_profile_in(page, uuid);
}

tcv::dom::Profile *Storage::find_profile(tcv::dom::Profile &page, const uuids::uuid &uuid)
{
    return find_profile_in(page, uuid);
}

const tcv::dom::Umbrella *Storage::find_umbrella_record(const uuids::uuid &uuid) const
{
    for (const auto &[id, device] : device_map)
        if (const auto it = device.umbrellas.find(uuid); it != device.umbrellas.end())
            return &it->second;
    return nullptr;
}

tcv::dom::Umbrella *Storage::find_umbrella_record(const uuids::uuid &uuid)
{
    return const_cast<tcv::dom::Umbrella *>(std::as_const(*this).find_umbrella_record(uuid));
}

Storage::const_page_location Storage::locate_page(const uuids::uuid &uuid, const std::string &device_id) const
{
    return locate_page_in<const_page_location>(*this, uuid, device_id);
}

Storage::page_location Storage::locate_page(const uuids::uuid &uuid, const std::string &device_id)
{
    return locate_page_in<page_location>(*this, uuid, device_id);
}

const tcv::dom::Action *Storage::get_action(const tcv::Address &address) const
{
    return get_action_in<const tcv::dom::Action>(*this, address);
}

tcv::dom::Action *Storage::get_action(const tcv::Address &address)
{
    return get_action_in<tcv::dom::Action>(*this, address);
}

void Storage::visit_actions(const action_query_t &query, const action_visitor_t &visitor) const
{
    if (query.page) {
        if (const auto location = locate_page(*query.page))
            for_each_page_action(page_address(location.umbrella->Device.UUID, *query.page),
                                 *location.page, query.into_folders, query.into_containers, visitor);
        return;
    }
    if (query.umbrella) {
        if (const auto *umbrella = find_umbrella_record(*query.umbrella))
            visit_umbrella(*umbrella, query, visitor);
        return;
    }
    for (const auto *device : devices(query.device_id.value_or(std::string())))
        visit_device(*device, query, visitor);
}

void for_each_page_action(const tcv::Address &page_address, const tcv::dom::Profile &page,
                          bool into_folders, bool into_containers,
                          const Storage::action_visitor_t &visitor)
{
    tcv::Address address = page_address;
    address.path.clear();
    for (const auto &[kind, controller] : page.Controllers) {
        address.controller = kind;
        for (const auto &[position, action] : controller.Actions) {
            address.coordinates = position;
            visitor(address, action);
            if (into_containers)
                for_each_child_action(address, action, visitor);
        }
    }
    if (!into_folders)
        return;
    for (const auto &[uuid, folder] : page.children) {
        tcv::Address folder_address;
        folder_address.device_id = page_address.device_id;
        folder_address.page = uuid;
        for_each_page_action(folder_address, folder, true, into_containers, visitor);
    }
}

void for_each_child_action(const tcv::Address &container_address, const tcv::dom::Action &container,
                           const Storage::action_visitor_t &visitor)
{
    tcv::Address address = container_address;
    address.path.push_back(0);
    for (std::size_t i = 0; i < container.Actions.size(); ++i) {
        address.path.back() = i;
        visitor(address, container.Actions[i]);
        for_each_child_action(address, container.Actions[i], visitor);
    }
}

void visit_profile_tree(const tcv::dom::Profile &page, const Storage::page_visitor_t &visitor)
{
    for (const auto &[uuid, folder] : page.children)
        visit_profile_tree(folder, visitor);
    visitor(page);
}

} // namespace tcv::profiles
