#include <stdexcept>
#include <utility>

#include "core/model/dom/action.h"
#include "core/model/dom/json_forms.h"
#include "core/base/util/json_values.h"

namespace tcv::dom {
namespace {

using nlohmann::json;

// A map member walked as the JSON library walks items: an object by member name, an array by
// index, a single value once under the empty name. Any value that is not text empties the map.
template <typename Key, typename MapKey>
std::unordered_map<Key, std::string> text_items(const json &value, MapKey map_key)
{
    std::unordered_map<Key, std::string> result;
    for (const auto &item : value.items()) {
        if (!item.value().is_string())
            return {};
        result[map_key(item.key())] = item.value().template get<std::string>();
    }
    return result;
}

ActionState read_state(const json &j)
{
    ActionState state;
    if (!j.is_object())
        return state;
    state.Image = tcv::json_string_value(j, "Image", {});
    state.Title = tcv::json_optional_string(j, "Title");
    if (tcv::has_title_style_member(j)) {
        try {
            state.Style = j.get<tcv::TitleStyle>();
        } catch (const std::out_of_range &) { // no default style registered
            state.Style = tcv::TitleStyle{};
        }
    }
    state.MultiActionImage = tcv::json_string_value(j, "MultiActionImage", {});
    state.Name = tcv::json_optional_string(j, "Name");
    state.OnlyForMultiAction = forms::optional_flag(j, "OnlyForMultiAction");
    return state;
}

ActionEncoder read_encoder(const json &j)
{
    ActionEncoder encoder;
    encoder.Icon = tcv::json_string_value(j, "Icon", {});
    encoder.StackColor = tcv::json_optional_string(j, "StackColor");
    encoder.background = tcv::json_string_value(j, "background", {});
    const auto *layout = forms::member(j, "layout");
    encoder.layout = layout ? *layout : json::object();
    const auto *preset = forms::member(j, "layoutPreset");
    encoder.layoutPreset = preset ? *preset : json::object();
    if (const auto *triggers = forms::member(j, "TriggerDescription"))
        encoder.TriggerDescription = text_items<TriggerKind>(
            *triggers, [](const std::string &name) { return json(name).get<TriggerKind>(); });
    encoder.IconVisible = forms::optional_flag(j, "IconVisible");
    return encoder;
}

} // namespace

void from_json(const json &j, TriggerKind &kind)
{
    static const std::pair<TriggerKind, const char *> names[] = {
        {TriggerKind::Rotate, "Rotate"},
        {TriggerKind::Push, "Push"},
        {TriggerKind::Touch, "Touch"},
        {TriggerKind::LongTouch, "LongTouch"},
    };
    for (const auto &[value, name] : names)
        if (j == name) {
            kind = value;
            return;
        }
    kind = names[0].first;
}

void from_json(const json &j, Action &action)
{
    action.UUID = forms::ascii_lower(forms::text(j, "UUID"));
    action.Name = forms::text(j, "Name");
    action.ActionID = forms::uuid(j, "ActionID");

    if (const auto *origin = forms::member(j, "Plugin"))
        action.Plugin = ActionOrigin{forms::text(*origin, "UUID"), forms::text(*origin, "Name"),
                                     forms::text(*origin, "Version")};
    else
        action.Plugin.reset();

    action.LinkedTitle = forms::flag(j, "LinkedTitle");
    action.State = tcv::json_int_value(j, "State", 0);

    action.States.clear();
    if (const auto *states = forms::member(j, "States"); states && states->is_array()) {
        action.States.reserve(states->size());
        for (const auto &element : *states)
            action.States.push_back(read_state(element));
    }

    action.permanentUUID = forms::uuid(j, "permanentUUID");
    const auto *settings = forms::member(j, "Settings");
    action.Settings = settings ? *settings : json::object();

    action.Actions.clear();
    if (const auto *children = forms::member(j, "Actions"); children && children->is_array()) {
        action.Actions.reserve(children->size());
        for (const auto &element : *children)
            action.Actions.push_back(element.get<Action>());
    }

    action.Resources.clear();
    if (const auto *resources = forms::member(j, "Resources"))
        for (auto &[name, text] : text_items<std::string>(*resources, [](const std::string &n) { return n; }))
            action.Resources[name] = uuids::uuid::from_string(text).value_or(uuids::uuid());

    action.OverrideState = tcv::json_int_or_string_value(j, "OverrideState");

    if (const auto *delays = forms::member(j, "MultiActionDelays"))
        action.MultiActionDelays = dom::MultiActionDelays{tcv::json_int_value(*delays, "Delay1", 0),
                                                          tcv::json_int_value(*delays, "Delay2", 0)};
    else
        action.MultiActionDelays.reset();

    action.SupportedInKeyLogicActions = forms::optional_flag(j, "SupportedInKeyLogicActions");

    if (const auto *auto_exit = forms::member(j, "AutoExit"))
        action.AutoExit = dom::AutoExit{forms::flag(*auto_exit, "Enabled"),
                                        tcv::json_int_value(*auto_exit, "Delay", 0)};
    else
        action.AutoExit.reset();

    action.Icon = tcv::json_string_value(j, "Icon", {});
    action.Tooltip = tcv::json_optional_string(j, "Tooltip");
    action.SupportedInMultiActions = forms::optional_flag(j, "SupportedInMultiActions");
    action.ShouldShowRefreshButton = forms::optional_flag(j, "ShouldShowRefreshButton");
    action.UserTitleEnabled = forms::optional_flag(j, "UserTitleEnabled");

    action.OS.clear();
    if (const auto *os = forms::member(j, "OS"); os && os->is_array()) {
        for (const auto &element : *os)
            action.OS.push_back(element.get<Platform>());
    } else {
        action.OS.push_back(Platform::any);
    }

    action.SupportURL = tcv::json_optional_string(j, "SupportURL");

    action.Controllers.clear();
    if (const auto *kinds = forms::member(j, "Controllers"); kinds && kinds->is_array()) {
        for (const auto &element : *kinds)
            action.Controllers.insert(element.get<tcv::Controller>());
    } else {
        action.Controllers.insert(tcv::Controller::Keypad);
    }

    if (const auto *encoder = forms::member(j, "Encoder"))
        action.Encoder = read_encoder(*encoder);
    else
        action.Encoder.reset();

    action.VisibleInActionsList = forms::optional_flag(j, "VisibleInActionsList");
    action.PropertyInspectorPath = tcv::json_string_value(j, "PropertyInspectorPath", {});
    action.DisableCaching = forms::optional_flag(j, "DisableCaching");
    action.DisableAutomaticStates = forms::optional_flag(j, "DisableAutomaticStates");
    action.UserInput = tcv::json_optional_string(j, "UserInput");
    action.GenerationID = tcv::json_optional_string(j, "GenerationID");
    action.Description = tcv::json_optional_path(j, "Description");
    action.SettingsSchema = tcv::json_optional_path(j, "SettingsSchema");
}

} // namespace tcv::dom
