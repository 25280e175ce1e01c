#include "core/model/profiles/filter.h"

#include <utility>
#include <vector>

#include "core/model/profiles/model_info.h"
#include "core/model/profiles/storage.h"

namespace tcv::profiles {
namespace {

constexpr const char back_to_parent_type[] = "com.orvane.tactiva.profile.backtoparent";

tcv::Address make_address(const std::string &device_id, const uuids::uuid &page, tcv::Controller kind,
                          tcv::Coordinates position = {-1, -1})
{
    tcv::Address address;
    address.device_id = device_id;
    address.page = page;
    address.controller = kind;
    address.coordinates = position;
    return address;
}

template <Filter::command Command, typename Target>
bool ask(const filter_cb_t &filter, Filter record, Target *target)
{
    record.target.emplace<Command>(target);
    return filter(Command, record);
}

void filter_controller_actions(tcv::dom::Controller &controller, const Filter &base, const filter_cb_t &filter)
{
    auto &actions = controller.Actions;
    for (auto it = actions.begin(); it != actions.end();) {
        Filter record = base;
        record.address.coordinates = it->first;
        if (ask<Filter::accept_action>(filter, std::move(record), &std::as_const(it->second)))
            ++it;
        else
            it = actions.erase(it);
    }
    for (auto &[position, action] : actions) {
        Filter record = base;
        record.address.coordinates = position;
        ask<Filter::adjust_action>(filter, record, &action);
        filter_child_actions(action, record.address, base.depth, filter);
    }
}

const TCVDeviceModelsCapabilities::ControllerDescription *find_group(const tcv::hw::ModelInfo &info,
                                                                    std::int32_t kind)
{
    for (const auto &group : info.groups)
        if (group.kind == kind)
            return &group;
    return nullptr;
}

bool fits_model(const tcv::hw::ModelInfo &info, const Filter &record)
{
    const auto *action = std::get<Filter::accept_action>(record.target);
    if (info.unsupportedActions.contains(action->UUID))
        return false;
    const auto *group = find_group(info, record.address.controller);
    if (group == nullptr)
        return false;
    const auto &at = record.address.coordinates;
    return at.column >= 0 && at.column < group->columns && at.row >= 0 && at.row < group->rows;
}

bool add_missing_controllers(const tcv::hw::ModelInfo &info, tcv::dom::Profile &page)
{
    bool changed = false;
    for (const auto &group : info.groups) {
        const tcv::Controller kind(group.kind);
        if (page.Controllers.contains(kind))
            continue;
        page.Controllers[kind].Type = kind;
        changed = true;
    }
    return changed;
}

} // namespace

filter_cb_t make_device_model_filter(const std::string &model)
{
    return [model](Filter::command command, const Filter &record) -> bool {
        const auto &info = tcv::hw::model_info(model);
        switch (command) {
        case Filter::accept_page:
            return record.page_index == 0 || (info.flags & tcv::hw::model_flag::Pages) != 0;
        case Filter::adjust_page:
            return add_missing_controllers(info, *std::get<Filter::adjust_page>(record.target));
        case Filter::accept_controller:
            return find_group(info, record.address.controller) != nullptr;
        case Filter::accept_action:
            return fits_model(info, record);
        default:
            return false;
        }
    };
}

filter_cb_t make_back_to_parent_fixup_filter(std::shared_ptr<Storage> storage)
{
    return [storage = std::move(storage)](Filter::command command, const Filter &record) -> bool {
        switch (command) {
        case Filter::accept_page:
        case Filter::accept_controller:
            return true;
        case Filter::adjust_controller: {
            if (record.depth <= 0)
                return false;
            auto *controller = std::get<Filter::adjust_controller>(record.target);
            if (controller->Type != tcv::Controller::Keypad)
                return false;
            const tcv::Coordinates origin{0, 0};
            if (const auto it = controller->Actions.find(origin);
                it != controller->Actions.end() && it->second.UUID == back_to_parent_type)
                return false;
            controller->Actions.insert_or_assign(origin, storage->make_default_action(back_to_parent_type));
            return true;
        }
        case Filter::accept_action: {
            if (std::get<Filter::accept_action>(record.target)->UUID != back_to_parent_type)
                return true;
            return record.depth > 0 && record.address.coordinates == tcv::Coordinates{0, 0};
        }
        default:
            return false;
        }
    };
}

filter_cb_t make_composition_filter(filter_cb_t first, filter_cb_t second)
{
    return [first = std::move(first), second = std::move(second)](Filter::command command,
                                                                  const Filter &record) -> bool {
        switch (command) {
        case Filter::accept_page:
        case Filter::accept_controller:
        case Filter::accept_action:
            return first(command, record) && second(command, record);
        case Filter::adjust_page:
        case Filter::adjust_controller:
        case Filter::adjust_action: {
            const bool a = first(command, record);
            const bool b = second(command, record);
            return a || b;
        }
        default:
            return false;
        }
    };
}

void filter_profile_tree(tcv::dom::Profile &page, const std::string &device_id, std::int32_t depth,
                         const filter_cb_t &filter)
{
    if (!filter)
        return;

    Filter page_record;
    page_record.address = make_address(device_id, {}, tcv::Controller::none);
    page_record.depth = depth;
    ask<Filter::adjust_page>(filter, page_record, &page);

    auto controller_record = [&](tcv::Controller kind) {
        Filter record;
        record.address = make_address(device_id, page.UUID, kind);
        record.depth = depth;
        return record;
    };
    for (auto it = page.Controllers.begin(); it != page.Controllers.end();) {
        if (ask<Filter::accept_controller>(filter, controller_record(it->first), &std::as_const(it->second)))
            ++it;
        else
            it = page.Controllers.erase(it);
    }
    for (auto &[kind, controller] : page.Controllers) {
        const Filter record = controller_record(kind);
        ask<Filter::adjust_controller>(filter, record, &controller);
        filter_controller_actions(controller, record, filter);
    }

    for (auto &[uuid, folder] : page.children)
        filter_profile_tree(folder, device_id, depth + 1, filter);
}

bool filter_action(tcv::dom::Action &action, const tcv::Address &address, std::int32_t depth,
                   const filter_cb_t &filter)
{
    if (filter) {
        Filter record;
        record.address = address;
        record.depth = depth;
        if (!ask<Filter::accept_action>(filter, record, &std::as_const(action)))
            return false;
        ask<Filter::adjust_action>(filter, record, &action);
    }
    filter_child_actions(action, address, depth, filter);
    return true;
}

void filter_child_actions(tcv::dom::Action &action, const tcv::Address &address, std::int32_t depth,
                          const filter_cb_t &filter)
{
    if (!filter)
        return;
    std::vector<tcv::dom::Action> kept;
    kept.reserve(action.Actions.size());
    for (std::size_t i = 0; i < action.Actions.size(); ++i) {
        auto &child = action.Actions[i];
        Filter record;
        record.address = address;
        record.address.path.push_back(i);
        record.depth = depth;
        if (!ask<Filter::accept_action>(filter, record, &std::as_const(child)))
            continue;
        ask<Filter::adjust_action>(filter, record, &child);
        filter_child_actions(child, record.address, depth, filter);
        kept.push_back(std::move(child));
    }
    action.Actions = std::move(kept);
}

} // namespace tcv::profiles
