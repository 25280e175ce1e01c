#include "core/model/plugins/legacy_identifiers.h"

#include <initializer_list>

#include "core/model/dom/legacy_renames.h"

namespace tcv::dom {
namespace {

KnownPluginOrigin known(const char *uuid, const char *name, std::initializer_list<const char *> suffixes)
{
    KnownPluginOrigin entry{{uuid, name, "1.0"}, {}};
    for (const char *suffix : suffixes)
        entry.action_ids.insert(std::string(uuid) + "." + suffix);
    return entry;
}

} // namespace

// One table serves the profile readers and the plug-in store, so the two never disagree.
const std::unordered_map<std::string, std::string> &legacy_action_ids = profile::action_renames;

const std::vector<KnownPluginOrigin> known_plugin_origins{
    known("com.orvane.glimra", "Glimra",
          {"lights-on-off", "brightness-slider", "temperature-slider", "brightness-stepper",
           "temperature-stepper", "color-picker"}),
    known("com.orvane.obsstudio", "OBS Studio", {"scene", "mixeraudio", "source", "stream", "record"}),
    known("com.orvane.streamlabs", "Streamlabs",
          {"alert", "alert.pause", "alert.mute", "alert.skip", "playcredits", "emptyjar", "changeprofile",
           "spinwheel"}),
    known("com.orvane.streamlabs-desktop", "Streamlabs Desktop", {"scene", "audio", "source", "record", "stream"}),
    known("com.orvane.twitch", "Twitch",
          {"chatmessage", "viewers", "subchat", "slowchat", "followerschat", "emotechat", "playad", "streamtitle",
           "createclip", "openlastclip", "clear", "marker"}),
    known("com.xsplit.tactiva", "XSplit Controller",
          {"scene", "source", "record", "screenshot", "output", "microphone", "speaker"}),
    known("com.orvane.youtube", "YouTube", {"chatmessage", "viewers"}),
};

std::string current_action_id(const std::string &action_id)
{
    const auto it = legacy_action_ids.find(action_id);
    return it == legacy_action_ids.end() ? action_id : it->second;
}

std::optional<ActionOrigin> known_plugin_origin(const std::string &action_id)
{
    for (const auto &entry : known_plugin_origins) {
        if (entry.action_ids.contains(action_id))
            return entry.origin;
    }
    return std::nullopt;
}

} // namespace tcv::dom
