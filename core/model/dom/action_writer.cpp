#include <utility>

#include "core/model/dom/action.h"
#include "core/model/dom/image_path.h"

namespace tcv::dom {
namespace {

using nlohmann::json;

json state_object(const ActionState &state)
{
    json object = json::object();
    if (!state.Image.empty())
        object["Image"] = relative_image_path(state.Image);
    if (state.Title)
        object["Title"] = *state.Title;
    if (state.Style) {
        const json style = *state.Style;
        object.update(style);
    }
    return object;
}

json states_array(const std::vector<ActionState> &states)
{
    json array = json::array();
    for (const auto &state : states)
        array.push_back(state_object(state));
    return array;
}

} // namespace

Action::Action(std::string type_id) : UUID(std::move(type_id)), States(1), Settings(json::object()) {}

void to_json(json &j, const Action &action)
{
    // An action without identifier is a routine of a multi-action: stored as its child actions
    // alone, the form other readers of these files expect. Its states (one empty default state in
    // routines converted from the oldest format) carry nothing.
    if (action.UUID.empty()) {
        j = json{{"Actions", action.Actions}};
        return;
    }

    json resources; // null when the action has none
    for (const auto &[name, id] : action.Resources)
        resources[name] = uuids::to_string(id);

    json object{
        {"UUID", action.UUID},
        {"Name", action.Name},
        {"ActionID", uuids::to_string(action.ActionID)},
        {"LinkedTitle", action.LinkedTitle},
        {"State", action.State},
        {"States", states_array(action.States)},
        {"Settings", action.Settings},
        {"Resources", std::move(resources)},
    };

    if (action.Plugin)
        object["Plugin"] = json{{"UUID", action.Plugin->UUID},
                                {"Name", action.Plugin->Name},
                                {"Version", action.Plugin->Version}};
    if (!action.Actions.empty())
        object["Actions"] = action.Actions;
    if (!action.permanentUUID.is_nil())
        object["permanentUUID"] = uuids::to_string(action.permanentUUID);
    if (action.OverrideState)
        object["OverrideState"] = *action.OverrideState;
    if (action.MultiActionDelays)
        object["MultiActionDelays"] = json{{"Delay1", action.MultiActionDelays->Delay1},
                                           {"Delay2", action.MultiActionDelays->Delay2}};
    if (action.Encoder) {
        json encoder = json::object();
        if (!action.Encoder->Icon.empty())
            encoder["Icon"] = relative_image_path(action.Encoder->Icon);
        if (!action.Encoder->background.empty())
            encoder["background"] = relative_image_path(action.Encoder->background);
        if (action.Encoder->IconVisible)
            encoder["IconVisible"] = *action.Encoder->IconVisible;
        object["Encoder"] = std::move(encoder);
    }
    if (action.AutoExit)
        object["AutoExit"] = json{{"Enabled", action.AutoExit->Enabled}, {"Delay", action.AutoExit->Delay}};
    if (action.UserInput)
        object["UserInput"] = *action.UserInput;
    if (action.GenerationID)
        object["GenerationID"] = *action.GenerationID;

    j = std::move(object);
}

} // namespace tcv::dom
