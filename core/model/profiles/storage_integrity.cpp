#include <array>
#include <string_view>

#include "core/model/dom/action_tree.h"
#include "core/model/profiles/hw_device.h"
#include "core/model/profiles/integrity.h"
#include "core/model/profiles/model_info.h"
#include "core/model/profiles/storage.h"

namespace tcv::profiles {
namespace {

// Models of the parent company's peripherals, whose device ids take the lighting-software form.
constexpr std::array<std::string_view, 3> peripheral_models{"Dravill Morvik", "Dravill R4 Keyboard",
                                                            "Dravill R6 Keyboard"};

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(text[i]) != lower(prefix[i]))
            return false;
    }
    return true;
}

// The id "@(2)[serial]" for an id that ends in "[serial]" or "/serial]"; false when the id
// already has the form or carries no serial.
bool normalise_peripheral_id(std::string &device_id)
{
    const std::string prefix = "@(2)";
    if (starts_with_ignoring_case(device_id, prefix))
        return false;
    const auto close = device_id.rfind(']');
    if (close == std::string::npos)
        return false;
    const auto open = device_id.find_last_of("[/", close);
    if (open == std::string::npos || open + 1 == close)
        return false;
    device_id = prefix + "[" + device_id.substr(open + 1, close - open - 1) + "]";
    return true;
}

bool is_peripheral_model(const std::string &model)
{
    for (const auto peripheral : peripheral_models)
        if (model == peripheral)
            return true;
    return false;
}

// Visits the actions of every page of the profile's page map; true when the visitor changed any.
bool visit_umbrella_actions(tcv::dom::Umbrella &umbrella, const tcv::action_visitor_t &visitor)
{
    bool changed = false;
    for (auto &[uuid, page] : umbrella.Pages.profiles)
        changed = tcv::visit_page_actions(page, visitor) || changed;
    return changed;
}

} // namespace

bool add_action_unique_id(tcv::dom::Action &action)
{
    if (!action.ActionID.is_nil() || action.UUID.empty())
        return false;
    action.ActionID = uuids::random_uuid();
    return true;
}

void add_missing_controllers(tcv::dom::Profile &page, const std::string &model)
{
    for (const auto &group : tcv::hw::model_info(model).groups) {
        const tcv::Controller kind(group.kind);
        if (!page.Controllers.contains(kind))
            page.Controllers[kind].Type = kind;
    }
    for (auto &[uuid, folder] : page.children)
        add_missing_controllers(folder, model);
}

patch_result_t restore_profile_integrity(tcv::dom::Umbrella &umbrella)
{
    patch_result_t result;
    if (umbrella.Device.UUID.empty())
        umbrella.Device.UUID = tcv::hw::device().id;
    if (umbrella.Device.Model.empty())
        umbrella.Device.Model = fallback_device_model;

    std::erase_if(umbrella.Backgrounds, [&](const auto &entry) {
        if (!entry.second.empty())
            return false;
        result.changed = true;
        return true;
    });

    if (is_peripheral_model(umbrella.Device.Model) && normalise_peripheral_id(umbrella.Device.UUID))
        result.changed = true;

    if (visit_umbrella_actions(umbrella, add_action_unique_id))
        result.changed = true;

    for (auto &[uuid, page] : umbrella.Pages.profiles)
        add_missing_controllers(page, umbrella.Device.Model);
    return result;
}

patch_result_t patch_action_origins(tcv::dom::Umbrella &umbrella, const origin_callback_t &resolver)
{
    patch_result_t result;
    result.changed = visit_umbrella_actions(umbrella, [&](tcv::dom::Action &action) {
        if (action.Plugin)
            return false;
        auto origin = resolver(action.UUID);
        if (!origin)
            return false;
        action.Plugin = std::move(origin);
        return true;
    });
    return result;
}

patch_result_t patch_duplicate_action_unique_ids(tcv::dom::Umbrella &umbrella,
                                                 std::unordered_set<uuids::uuid> &taken)
{
    static const std::unordered_set<uuids::uuid> none;
    return patch_duplicate_action_unique_ids(umbrella, none, taken);
}

patch_result_t patch_duplicate_action_unique_ids(tcv::dom::Umbrella &umbrella,
                                                 const std::unordered_set<uuids::uuid> &stored,
                                                 std::unordered_set<uuids::uuid> &met)
{
    patch_result_t result;
    result.changed = visit_umbrella_actions(umbrella, [&](tcv::dom::Action &action) {
        if (!stored.contains(action.ActionID) && met.insert(action.ActionID).second)
            return false;
        action.ActionID = uuids::random_uuid();
        return true;
    });
    return result;
}

std::unordered_set<uuids::uuid> Storage::collect_all_action_unique_ids() const
{
    std::unordered_set<uuids::uuid> ids;
    action_query_t everything;
    everything.into_folders = true;
    everything.into_containers = true;
    visit_actions(everything, [&](const tcv::Address &, const tcv::dom::Action &action) {
        if (!action.UUID.empty())
            ids.insert(action.ActionID);
    });
    return ids;
}

} // namespace tcv::profiles
