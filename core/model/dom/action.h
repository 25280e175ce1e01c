#pragma once
// One action: an instance stored in a page manifest (with its child actions) or an action
// definition of a plug-in manifest. A field that one use does not have stays at its default.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model/dom/controller_kind.h"
#include "core/model/dom/platform.h"
#include "core/model/dom/title_style.h"
#include "core/base/util/uuid.h"

namespace tcv::dom {

// The plug-in an action came from.
struct ActionOrigin {
    std::string UUID;
    std::string Name;
    std::string Version;
};

struct ActionState {
    std::string Image;
    std::optional<std::string> Title;
    // Present when the state carries any title-style member.
    std::optional<tcv::TitleStyle> Style;
    std::string MultiActionImage;
    std::optional<std::string> Name;
    std::optional<bool> OnlyForMultiAction;
};

struct AutoExit {
    bool Enabled = false;
    std::int64_t Delay = 0;
};

struct MultiActionDelays {
    std::int32_t Delay1 = 0;
    std::int32_t Delay2 = 0;
};

enum class TriggerKind : std::int32_t { Rotate = 0, Push = 1, Touch = 2, LongTouch = 3 };

// "Rotate", "Push", "Touch", "LongTouch"; any other value reads as Rotate.
void from_json(const nlohmann::json &j, TriggerKind &kind);

// The dial and touch-strip part of an action.
struct ActionEncoder {
    std::string Icon;
    std::optional<std::string> StackColor;
    std::string background;
    nlohmann::json layout;
    nlohmann::json layoutPreset;
    std::unordered_map<TriggerKind, std::string> TriggerDescription;
    std::optional<bool> IconVisible;
};

struct Action {
    Action() = default;
    // A new action of a type: one default state and empty settings.
    explicit Action(std::string type_id);

    std::string UUID; // the type identifier, lower case when read
    std::string Name;
    uuids::uuid ActionID;
    std::optional<ActionOrigin> Plugin;
    std::vector<ActionState> States;
    bool LinkedTitle = false;
    std::int32_t State = 0;
    uuids::uuid permanentUUID;
    nlohmann::json Settings;
    std::vector<Action> Actions; // child actions of containers, in order
    std::unordered_map<std::string, uuids::uuid> Resources;
    std::optional<dom::AutoExit> AutoExit;
    std::optional<std::int32_t> OverrideState;
    std::optional<dom::MultiActionDelays> MultiActionDelays;
    std::optional<bool> SupportedInKeyLogicActions;
    std::string Icon;
    std::optional<std::string> Tooltip;
    std::optional<bool> SupportedInMultiActions;
    std::optional<bool> ShouldShowRefreshButton;
    std::optional<bool> UserTitleEnabled;
    std::vector<Platform> OS;
    std::optional<std::string> SupportURL;
    std::unordered_set<tcv::Controller> Controllers;
    std::optional<ActionEncoder> Encoder;
    std::string PropertyInspectorPath;
    std::optional<bool> VisibleInActionsList;
    std::optional<bool> DisableCaching;
    std::optional<bool> DisableAutomaticStates;
    std::optional<std::string> UserInput;
    std::optional<std::string> Description;    // file name of the description document
    std::optional<std::string> SettingsSchema; // file name of the settings' JSON schema
    std::string description_text;              // loaded from Description by the plug-in import
    nlohmann::json settings_schema;            // loaded from SettingsSchema by the plug-in import
    std::optional<std::string> GenerationID;
};

// Reads a stored action or a plug-in action definition. Lenient: every member falls back to its
// default on its own; no input makes it fail.
void from_json(const nlohmann::json &j, Action &action);

// Writes the stored form of an action, child actions included.
void to_json(nlohmann::json &j, const Action &action);

} // namespace tcv::dom
