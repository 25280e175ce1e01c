#include "core/model/dom/page_import_v1.h"

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model/dom/coordinates_json.h"
#include "core/model/dom/folder_names.h"
#include "core/model/dom/import_errors.h"
#include "core/model/dom/page_tree.h"
#include "core/model/dom/v10_state.h"
#include "core/base/logging/logging.h"
#include "core/base/util/bounded_json.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace tcv::dom::profile::v10::pvt {
namespace {

constexpr std::array<const char *, 3> multi_action_ids{
    "com.orvane.tactiva.multiactions.routine",
    "com.orvane.tactiva.multiactions.routine2",
    "com.orvane.tactiva.multiactions.random",
};

bool is_multi_action(const std::string &id)
{
    for (const char *candidate : multi_action_ids)
        if (id == candidate)
            return true;
    return false;
}

// The actions of one routine in the settings; empty when missing or not an array of actions.
std::vector<Action> routine_actions(const json &settings, const char *key)
{
    try {
        return settings.at(key).get<std::vector<Action>>();
    } catch (const json::exception &) {
        return {};
    }
}

Action routine_record(std::vector<Action> actions)
{
    Action routine;
    routine.States.resize(1);
    routine.Actions = std::move(actions);
    return routine;
}

// The routines move from the settings into two child records, first "Routine", then "RoutineAlt".
void convert_multi_action(Action &action)
{
    auto routine = routine_actions(action.Settings, "Routine");
    action.Settings.erase("Routine"); // a type error when the settings are no object
    auto alternate = routine_actions(action.Settings, "RoutineAlt");
    action.Settings.erase("RoutineAlt");
    action.Actions.clear();
    action.Actions.push_back(routine_record(std::move(routine)));
    action.Actions.push_back(routine_record(std::move(alternate)));
}

std::vector<ActionState> read_states(const json &entry, const fs::path &image_folder)
{
    std::vector<ActionState> states;
    try {
        const json &list = entry.at("States");
        if (!list.is_array())
            return {};
        for (const auto &element : list) {
            ActionState read;
            read_state(element, read);
            ActionState state;
            if (!read.Image.empty())
                state.Image = (image_folder / read.Image).string();
            state.Title = std::move(read.Title);
            state.Style = std::move(read.Style);
            states.push_back(std::move(state));
        }
    } catch (const std::exception &) {
        return {};
    }
    return states;
}

} // namespace

Controller import_controller(const json &actions, const fs::path &folder)
{
    Controller controller;
    controller.Type = tcv::Controller::Keypad;
    controller.Actions.reserve(actions.size());

    for (const auto &item : actions.items()) {
        const std::string key = item.key();
        const auto position = dom::coordinates_from_json(key);
        if (position.column < 0 || position.row < 0)
            continue;
        try {
            Action action = item.value().get<Action>();
            if (is_multi_action(action.UUID))
                convert_multi_action(action);
            action.States = read_states(item.value(), folder / key / "CustomImages");
            controller.Actions.try_emplace(position, std::move(action));
        } catch (const json::exception &e) {
            logging::log(1, "DOM", __PRETTY_FUNCTION__, logging::msg_type::text, "{}: Action reading failed at {}: {}",
                         folder.filename().string(), key, e.what());
        }
    }
    return controller;
}

std::optional<Profile> import_profile(const fs::path &folder)
{
    return run_logged(__PRETTY_FUNCTION__, [&]() -> std::optional<Profile> {
        const auto id = tcv::uuid_from_path(folder);
        if (id.is_nil())
            throw std::runtime_error("profile has malformed uuid: " + folder.stem().string());

        const json manifest = tcv::read_bounded_json_file(folder / "manifest.json");

        Profile page;
        page.folder = folder;
        page.UUID = id;
        page.Controllers.emplace(tcv::Controller::Keypad, import_controller(manifest.at("Actions"), folder));
        rename_legacy_actions(page);
        return page;
    });
}

} // namespace tcv::dom::profile::v10::pvt
