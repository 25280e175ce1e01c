#include <utility>

#include "core/model/dom/action_tree.h"
#include "core/model/dom/folder_link.h"
#include "core/model/profiles/clone_steps.h"

namespace tcv::profiles::clone {
namespace {

constexpr const char profile_switch_type[] = "com.orvane.tactiva.profile.rotate";

const uuids::uuid *find_mapping(const uuid_map_t &map, const uuids::uuid &old)
{
    const auto it = map.find(old);
    return it == map.end() ? nullptr : &it->second;
}

bool apply_to_action(tcv::dom::Action &action, const uuid_map_t &map)
{
    const auto *fresh = find_mapping(map, action.ActionID);
    if (fresh == nullptr)
        return false;
    action.ActionID = *fresh;
    action.permanentUUID = {};
    return true;
}

bool assign_missing_action_uuid(tcv::dom::Action &action)
{
    if (!action.ActionID.is_nil())
        return false;
    action.ActionID = uuids::random_uuid();
    return true;
}

bool remap_action_reference(tcv::dom::Action &action, const uuid_map_t &map)
{
    if (tcv::is_folder_action_id(action.UUID)) {
        if (const auto *fresh = find_mapping(map, tcv::folder_profile_uuid(action))) {
            tcv::set_folder_profile_uuid(action, *fresh);
            return true;
        }
    } else if (action.UUID == profile_switch_type) {
        if (const auto *fresh = find_mapping(map, tcv::profile_link(action).umbrella)) {
            tcv::set_profile_link(action, {}, *fresh);
            return true;
        }
    }
    return false;
}

} // namespace

void regenerate_action_uuids(tcv::dom::Action &action)
{
    tcv::visit_action_tree(action, [](tcv::dom::Action &each) {
        each.ActionID = uuids::random_uuid();
        each.permanentUUID = {};
        return true;
    });
}

namespace details {

void assign_missing_uuids(tcv::dom::Action &action)
{
    tcv::visit_action_tree(action, assign_missing_action_uuid);
}

void assign_missing_uuids(tcv::dom::Profile &page)
{
    if (page.UUID.is_nil())
        page.UUID = uuids::random_uuid();
    tcv::visit_page_actions(page, assign_missing_action_uuid);
    for (auto &[key, folder] : page.children)
        assign_missing_uuids(folder);
}

void assign_new_uuids(const tcv::dom::Action &action, uuid_map_t &map)
{
    map.try_emplace(action.ActionID, uuids::random_uuid());
    for (const auto &child : action.Actions)
        assign_new_uuids(child, map);
}

void assign_new_uuids(const tcv::dom::Profile &page, uuid_map_t &map)
{
    map.try_emplace(page.UUID, uuids::random_uuid());
    for (const auto &[kind, controller] : page.Controllers)
        for (const auto &[position, action] : controller.Actions)
            assign_new_uuids(action, map);
    for (const auto &[key, folder] : page.children)
        assign_new_uuids(folder, map);
}

void apply_uuid_map(tcv::dom::Action &action, const uuid_map_t &map)
{
    tcv::visit_action_tree(action, [&map](tcv::dom::Action &each) { return apply_to_action(each, map); });
}

void apply_uuid_map(tcv::dom::Profile &page, const uuid_map_t &map)
{
    if (const auto *fresh = find_mapping(map, page.UUID))
        page.UUID = *fresh;
    if (const auto *fresh = find_mapping(map, page.parent))
        page.parent = *fresh;
    tcv::visit_page_actions(page, [&map](tcv::dom::Action &each) { return apply_to_action(each, map); });

    std::unordered_map<uuids::uuid, tcv::dom::Profile> rekeyed;
    for (auto &[key, folder] : page.children) {
        apply_uuid_map(folder, map);
        const auto uuid = folder.UUID;
        rekeyed.try_emplace(uuid, std::move(folder));
    }
    page.children = std::move(rekeyed);
}

void remap_page_references(tcv::dom::Action &action, const uuid_map_t &map)
{
    tcv::visit_action_tree(action, [&map](tcv::dom::Action &each) { return remap_action_reference(each, map); });
}

void remap_page_references(tcv::dom::Profile &page, const uuid_map_t &map)
{
    tcv::visit_page_actions(page, [&map](tcv::dom::Action &each) { return remap_action_reference(each, map); });
    for (auto &[key, folder] : page.children)
        remap_page_references(folder, map);
}

void assign_page_paths(tcv::dom::Profile &page, const std::filesystem::path &base)
{
    page.folder = base / uuids::to_upper_string(page.UUID);
    for (auto &[key, folder] : page.children)
        assign_page_paths(folder, base);
}

} // namespace details
} // namespace tcv::profiles::clone
