#include "actions/core/factory.h"

#include <string>
#include <unordered_map>

#include "actions/builtin/page_navigation.h"
#include "actions/core/placeholders.h"
#include "core/model/plugins/storage.h"

namespace tcv::actions {
namespace {

template <typename T>
std::shared_ptr<TCVAction0> make(const dom::Action &definition, const dom::Action &action, bool isInMultiAction)
{
    return std::make_shared<T>(definition, action, isInMultiAction);
}

// Container actions are never hidden multi-action steps, wherever they are made.
template <typename T>
std::shared_ptr<TCVAction0> make_container(const dom::Action &definition, const dom::Action &action, bool)
{
    return std::make_shared<T>(definition, action, false);
}

// Every built-in identifier with the class behind it. A class that is not there yet is stood in
// for by the placeholder, which keeps the stored record unchanged; replace the entry when the
// class arrives.
const std::unordered_map<std::string, TCVActionCreator> &builtinActionCreators()
{
    static const auto table = [] {
        std::unordered_map<std::string, TCVActionCreator> creators;
        creators.max_load_factor(1.0F);
        const auto add = [&creators](const char *name, TCVActionCreator creator) {
            creators.emplace(std::string("com.orvane.tactiva.") + name, creator);
        };
        add("profile.openchild", &make<TCVUnknownAction>);             // KA_SwitchProfile
        add("profile.backtoparent", &make<TCVUnknownAction>);          // KA_SwitchProfile
        add("profile.rotate", &make<TCVUnknownAction>);                // KA_RotateProfiles
        add("page.next", &make<KA_PageNavigation>);
        add("page.previous", &make<KA_PageNavigation>);
        add("page.goto", &make<TCVUnknownAction>);                     // KA_GoToPage
        add("page.indicator", &make<TCVUnknownAction>);                // KA_PageIndicator
        add("multiactions.routine", &make<TCVUnknownAction>);          // KA_MultiActions
        add("multiactions.routine2", &make<TCVUnknownAction>);         // KA_MultiActions
        add("multiactions.random", &make<TCVUnknownAction>);           // KA_MultiActions
        add("multiactions.delay", &make<TCVUnknownAction>);            // KA_MultiActionsDelay
        add("dial.stack", &make_container<TCVUnknownAction>);          // KA_DialStack
        add("keys.stack", &make_container<TCVUnknownAction>);          // KA_KeyStack
        add("keys.adaptor", &make_container<TCVUnknownAction>);        // KA_KeyAdaptor
        add("keys.logic", &make_container<TCVUnknownAction>);          // KA_KeyLogic
        add("system.timer", &make<TCVUnknownAction>);                  // KA_Timer
        add("system.sleep", &make<TCVUnknownAction>);                  // KA_Sleep
        add("system.hotkey", &make<TCVUnknownAction>);                 // KA_HotKey
        add("system.hotkeyswitch", &make<TCVUnknownAction>);           // KA_HotKey
        add("system.open", &make<TCVUnknownAction>);                   // KA_Execute
        add("system.openapp", &make<TCVUnknownAction>);                // KA_OpenApp
        add("system.website", &make<TCVUnknownAction>);                // KA_Website
        add("system.multimedia", &make<TCVUnknownAction>);             // KA_Multimedia
        add("system.keybrightness", &make<TCVUnknownAction>);          // KA_KeyBrightness
        add("system.text", &make<TCVUnknownAction>);                   // KA_Text
        add("system.actionbar", &make<TCVUnknownAction>);              // KA_ActionBar
        add("system.mouse-wheel", &make<TCVUnknownAction>);            // KA_Mouse
        add("system.close", &make<TCVUnknownAction>);                  // KA_Close
        add("system.assert", &make<TCVUnknownAction>);                 // KA_Debug
        add("system.pagination", &make<TCVUnknownAction>);             // KA_Pagination
        add("system.digitaltime", &make<TCVUnknownAction>);            // KA_DigitalTime
        add("system.vtatoggle", &make<TCVUnknownAction>);              // KA_VTAToggle
        add("soundboard.playaudio", &make<TCVUnknownAction>);          // KA_SoundBoard
        add("soundboard.stopaudioplay", &make<TCVUnknownAction>);      // KA_StopSoundBoard
        return creators;
    }();
    return table;
}

// Actions of plug-ins that the user installed. The plug-in action class is not there yet; until it
// is, the placeholder stands in and keeps the stored record unchanged.
constexpr TCVActionCreator pluginActionCreator = &make<TCVUnknownAction>; // KA_Custom

// What an action nothing defines is made from: no identifier, usable on keys, dials and panels.
dom::Action default_definition()
{
    dom::Action definition;
    definition.Controllers = {Controller::Keypad, Controller::Encoder, Controller::Quil};
    return definition;
}

bool from_user_plugin(const plugins::Storage &store, const dom::Action &definition)
{
    for (const auto &[uuid, entry] : store.plugins())
        for (const auto &candidate : entry.first.Actions)
            if (&candidate == &definition)
                return entry.first.user_installed;
    return false;
}

} // namespace

Factory::Factory(const plugins::Storage &plugins, std::shared_ptr<resources::Resources> resources)
    : m_plugins(plugins), m_resources(std::move(resources))
{
}

std::shared_ptr<TCVAction0> Factory::create(const dom::Action &record, bool isInMultiAction) const
{
    std::shared_ptr<TCVAction0> made;
    const dom::Action *definition = m_plugins.find_action(record.UUID, true);
    if (!definition) {
        made = std::make_shared<TCVUnknownAction>(default_definition(), record, isInMultiAction);
    } else if (from_user_plugin(m_plugins, *definition)) {
        made = pluginActionCreator(*definition, record, isInMultiAction);
    } else {
        const auto &creators = builtinActionCreators();
        const auto entry = creators.find(definition->UUID);
        const TCVActionCreator creator = entry == creators.end() ? &make<TCVUnknownAction> : entry->second;
        made = creator(*definition, record, isInMultiAction);
    }
    made->setResourceStore(m_resources);
    made->RestoreFromSettings(record.Settings);
    return made;
}

dom::Action actionToStoredRecord(const dom::Action &entry)
{
    dom::Action record;
    record.UUID = entry.UUID;
    record.Name = entry.Name;
    record.Plugin = entry.Plugin;
    record.ActionID = uuids::random_uuid();
    record.State = 0;

    // Titles start linked unless a later state has a default title or style of its own.
    bool linked = true;
    bool first = true;
    for (const auto &state : entry.States) {
        if (state.OnlyForMultiAction.value_or(false))
            continue;
        if (first) {
            first = false;
            continue;
        }
        if ((state.Title && !state.Title->empty()) || state.Style)
            linked = false;
    }
    record.LinkedTitle = linked;

    record.MultiActionDelays = entry.MultiActionDelays;
    record.Settings = nlohmann::json::object();
    for (const auto &state : entry.States) {
        dom::ActionState stored;
        stored.Style = state.Style;
        record.States.push_back(std::move(stored));
    }
    if (record.States.empty())
        record.States.emplace_back();

    if (entry.Encoder && !entry.Encoder->background.empty()) {
        dom::ActionEncoder encoder;
        encoder.layout = nlohmann::json::object();
        encoder.layoutPreset = nlohmann::json::object();
        encoder.background = entry.Encoder->background;
        record.Encoder = std::move(encoder);
    }
    return record;
}

} // namespace tcv::actions
