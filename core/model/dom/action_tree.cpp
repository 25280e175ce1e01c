#include "core/model/dom/action_tree.h"

#include <unordered_set>

#include "core/model/dom/json_forms.h"

namespace tcv {
namespace {

constexpr std::string_view folder_action_id = "com.orvane.tactiva.profile.openchild";

nlohmann::json &settings_object(dom::Action &action)
{
    if (!action.Settings.is_object())
        action.Settings = nlohmann::json::object();
    return action.Settings;
}

bool takes_part(const dom::Action &action)
{
    return !action.UUID.empty() && !action.ActionID.is_nil();
}

void collect_ids(const dom::Action &action, std::unordered_set<uuids::uuid> &ids)
{
    for (const auto &child : action.Actions) {
        if (takes_part(child))
            ids.insert(child.ActionID);
        collect_ids(child, ids);
    }
}

void collect_missing(const dom::Action &action, const std::unordered_set<uuids::uuid> &known,
                     std::vector<dom::Action> &out)
{
    for (const auto &child : action.Actions) {
        if (takes_part(child) && !known.contains(child.ActionID))
            out.push_back(child);
        collect_missing(child, known, out);
    }
}

} // namespace

bool is_folder_action_id(std::string_view type_id) noexcept
{
    return type_id == folder_action_id;
}

void set_folder_profile_uuid(dom::Action &action, const uuids::uuid &page)
{
    settings_object(action)["ProfileUUID"] = uuids::to_string(page);
}

ProfileLink profile_link(const dom::Action &action)
{
    return {dom::forms::text(action.Settings, "DeviceUUID"),
            dom::forms::uuid(action.Settings, "ProfileUUID")};
}

void set_profile_link(dom::Action &action, const std::string &device_id, const uuids::uuid &umbrella)
{
    auto &settings = settings_object(action);
    settings["DeviceUUID"] = device_id;
    settings["ProfileUUID"] = uuids::to_string(umbrella);
}

std::vector<dom::Action> child_actions_not_in(const dom::Action &a, const dom::Action &b)
{
    std::vector<dom::Action> result;
    if (a.Actions.empty())
        return result;
    std::unordered_set<uuids::uuid> known;
    collect_ids(b, known);
    collect_missing(a, known, result);
    return result;
}

void collect_action_records(const dom::Action &action, tcv::Controller kind,
                            std::vector<ActionTypeRecord> &records)
{
    if (!action.UUID.empty())
        records.push_back({action.UUID, action.GenerationID, static_cast<std::int32_t>(kind)});
    for (const auto &child : action.Actions)
        collect_action_records(child, kind, records);
}

bool visit_action_tree(dom::Action &action, const action_visitor_t &visitor)
{
    bool changed = visitor(action);
    for (auto &child : action.Actions)
        changed = visit_action_tree(child, visitor) || changed;
    return changed;
}

bool visit_page_actions(dom::Profile &page, const action_visitor_t &visitor)
{
    bool changed = false;
    for (auto &[kind, controller] : page.Controllers)
        for (auto &[position, action] : controller.Actions)
            changed = visit_action_tree(action, visitor) || changed;
    return changed;
}

} // namespace tcv
