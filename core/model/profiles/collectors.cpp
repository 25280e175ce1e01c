#include "core/model/profiles/collectors.h"

#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>

#include "core/model/profiles/stash_steps.h"
#include "core/base/util/version.h"

namespace tcv::profiles {
namespace utils {
namespace {

void visit_action(const tcv::dom::Action &action, visit_options_t options, const action_visitor_t &visitor)
{
    visitor(action);
    if (!options.test(into_children_bit))
        return;
    for (const auto &child : action.Actions)
        visit_action(child, options, visitor);
}

void visit_controller(const tcv::dom::Controller &controller, visit_options_t options,
                      const action_visitor_t &visitor)
{
    for (const auto &[position, action] : controller.Actions)
        visit_action(action, options, visitor);
}

void visit_page(const tcv::dom::Profile &page, visit_options_t options, const action_visitor_t &visitor)
{
    for (const auto &[kind, controller] : page.Controllers)
        visit_controller(controller, options, visitor);
    for (const auto &[uuid, folder] : page.children)
        visit_page(folder, options, visitor);
}

void visit_umbrella(const tcv::dom::Umbrella &umbrella, visit_options_t options, const action_visitor_t &visitor)
{
    for (const auto &[uuid, page] : umbrella.Pages.profiles)
        visit_page(page, options, visitor);
}

} // namespace

void visit_actions(const visit_root_t &root, visit_options_t options, const action_visitor_t &visitor)
{
    std::visit(
        [&](const auto *record) {
            if (!record)
                return;
            using record_t = std::remove_cvref_t<decltype(*record)>;
            if constexpr (std::is_same_v<record_t, tcv::dom::Umbrella>)
                visit_umbrella(*record, options, visitor);
            else if constexpr (std::is_same_v<record_t, tcv::dom::Profile>)
                visit_page(*record, options, visitor);
            else if constexpr (std::is_same_v<record_t, tcv::dom::Controller>)
                visit_controller(*record, options, visitor);
            else
                visit_action(*record, options, visitor);
        },
        root);
}

} // namespace utils

namespace {

// Keeps, per plug-in uuid, the origin with the highest version seen.
class RequiredPlugins {
public:
    void add(const tcv::dom::Action &action)
    {
        if (!action.Plugin)
            return;
        const auto &origin = *action.Plugin;
        if (std::string_view(origin.UUID).starts_with(built_in_plugin_prefix))
            return;
        const auto [entry, added] = m_origins.try_emplace(origin.UUID, origin);
        if (!added && tcv::compare_versions(origin.Version, entry->second.Version) > 0)
            entry->second = origin;
    }

    std::vector<tcv::dom::ActionOrigin> list() const
    {
        std::vector<tcv::dom::ActionOrigin> result;
        result.reserve(m_origins.size());
        for (const auto &[uuid, origin] : m_origins)
            result.push_back(origin);
        return result;
    }

private:
    std::unordered_map<std::string, tcv::dom::ActionOrigin> m_origins;
};

// The store's query reads an empty device id as every device; here it names no device.
Storage::action_query_t device_query(const std::string &device_id, bool descend)
{
    Storage::action_query_t query;
    query.device_id = device_id;
    query.into_folders = descend;
    query.into_containers = descend;
    return query;
}

} // namespace

std::vector<tcv::dom::ActionOrigin> collect_required_plugins(const Storage &store,
                                                             const Storage::action_query_t &query)
{
    RequiredPlugins plugins;
    store.visit_actions(query, [&](const tcv::Address &, const tcv::dom::Action &action) { plugins.add(action); });
    return plugins.list();
}

std::vector<tcv::dom::ActionOrigin> collect_required_plugins_for_device(const Storage &store,
                                                                        const std::string &device_id)
{
    if (device_id.empty())
        return {};
    return collect_required_plugins(store, device_query(device_id, true));
}

std::vector<tcv::dom::ActionOrigin> collect_required_plugins_for_stash(const Stash &stash)
{
    RequiredPlugins plugins;
    const auto add = [&](const tcv::dom::Action &action) { plugins.add(action); };
    const utils::visit_options_t with_children(1u << utils::into_children_bit);
    if (stash.action)
        utils::visit_actions(&*stash.action, with_children, add);
    if (stash.profile)
        utils::visit_actions(&*stash.profile, with_children, add);
    return plugins.list();
}

std::vector<std::shared_ptr<Stash>> collect_root_actions_for_device(const Storage &store,
                                                                    const std::string &device_id,
                                                                    bool with_images)
{
    std::vector<std::shared_ptr<Stash>> result;
    if (device_id.empty())
        return result;
    store.visit_actions(device_query(device_id, false), [&](const tcv::Address &address, const tcv::dom::Action &) {
        if (auto stash = steps::store_action(store, address, with_images))
            result.push_back(std::move(stash));
    });
    return result;
}

std::vector<std::shared_ptr<Stash>> store_actions(const Storage &store, const std::vector<tcv::Address> &addresses,
                                                  bool with_images)
{
    std::vector<std::shared_ptr<Stash>> result;
    for (const auto &address : addresses)
        if (auto stash = steps::store_action(store, address, with_images))
            result.push_back(std::move(stash));
    return result;
}

std::vector<std::string> profile_names_for_device(const Storage &store, const std::string &device_id)
{
    std::vector<std::string> names;
    const auto it = store.device_map.find(device_id);
    if (it == store.device_map.end())
        return names;
    for (const auto &[uuid, umbrella] : it->second.umbrellas)
        names.push_back(umbrella.Name);
    return names;
}

} // namespace tcv::profiles
