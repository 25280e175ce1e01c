#include "core/model/dom/legacy_renames.h"

namespace tcv::dom::profile {

const std::unordered_map<std::string, std::string> action_renames{
    // TipeeeStream
    {"com.orvane.tactiva.tipeeestream.sceneelement", "com.tipeeestream.actions.scene"},
    {"com.orvane.tactiva.tipeeestream.playcredits", "com.tipeeestream.actions.credits"},
    // lighting control application
    {"com.orvane.glimra.lightsonoff", "com.orvane.glimra.lights-on-off"},
    {"com.orvane.glimra.brightnessslider", "com.orvane.glimra.brightness-slider"},
    {"com.orvane.glimra.temperatureslider", "com.orvane.glimra.temperature-slider"},
    {"com.orvane.glimra.brightnessstepper", "com.orvane.glimra.brightness-stepper"},
    {"com.orvane.glimra.temperaturestepper", "com.orvane.glimra.temperature-stepper"},
    {"com.orvane.glimra.colorpicker", "com.orvane.glimra.color-picker"},
    // OBS Studio
    {"com.orvane.tactiva.obs.scene", "com.orvane.obsstudio.scene"},
    {"com.orvane.tactiva.obs.mixeraudio", "com.orvane.obsstudio.mixeraudio"},
    {"com.orvane.tactiva.obs.source", "com.orvane.obsstudio.source"},
    {"com.orvane.tactiva.obs.stream", "com.orvane.obsstudio.stream"},
    {"com.orvane.tactiva.obs.record", "com.orvane.obsstudio.record"},
    // YouTube live chat
    {"com.orvane.tactiva.livechat.message", "com.orvane.youtube.chatmessage"},
    {"com.orvane.tactiva.livechat.viewers", "com.orvane.youtube.viewers"},
    // Twitch
    {"com.orvane.tactiva.twitch.chatmessage", "com.orvane.twitch.chatmessage"},
    {"com.orvane.tactiva.twitch.viewers", "com.orvane.twitch.viewers"},
    {"com.orvane.tactiva.twitch.clear", "com.orvane.twitch.clear"},
    {"com.orvane.tactiva.twitch.marker", "com.orvane.twitch.marker"},
    {"com.orvane.tactiva.twitch.createclip", "com.orvane.twitch.createclip"},
    {"com.orvane.tactiva.twitch.openlastclip", "com.orvane.twitch.openlastclip"},
    {"com.orvane.tactiva.twitch.subchat", "com.orvane.twitch.subchat"},
    {"com.orvane.tactiva.twitch.slowchat", "com.orvane.twitch.slowchat"},
    {"com.orvane.tactiva.twitch.followerschat", "com.orvane.twitch.followerschat"},
    {"com.orvane.tactiva.twitch.playad", "com.orvane.twitch.playad"},
    {"com.orvane.tactiva.twitch.streamtitle", "com.orvane.twitch.streamtitle"},
    {"com.orvane.tactiva.twitch.emotechat", "com.orvane.twitch.emotechat"},
    // XSplit
    {"com.orvane.tactiva.xsplit.scene", "com.xsplit.tactiva.scene"},
    {"com.orvane.tactiva.xsplit.source", "com.xsplit.tactiva.source"},
    {"com.orvane.tactiva.xsplit.record", "com.xsplit.tactiva.record"},
    {"com.orvane.tactiva.xsplit.screenshot", "com.xsplit.tactiva.screenshot"},
    {"com.orvane.tactiva.xsplit.output", "com.xsplit.tactiva.output"},
    {"com.orvane.tactiva.xsplit.microphone", "com.xsplit.tactiva.microphone"},
    {"com.orvane.tactiva.xsplit.speakers", "com.xsplit.tactiva.speaker"},
    // Streamlabs
    {"com.orvane.tactiva.streamlabs.alert", "com.orvane.streamlabs.alert"},
    {"com.orvane.tactiva.streamlabs.alert.pause", "com.orvane.streamlabs.alert.pause"},
    {"com.orvane.tactiva.streamlabs.alert.mute", "com.orvane.streamlabs.alert.mute"},
    {"com.orvane.tactiva.streamlabs.alert.skip", "com.orvane.streamlabs.alert.skip"},
    {"com.orvane.tactiva.streamlabs.playcredits", "com.orvane.streamlabs.playcredits"},
    {"com.orvane.tactiva.streamlabs.emptyjar", "com.orvane.streamlabs.emptyjar"},
    {"com.orvane.tactiva.streamlabs.spinwheel", "com.orvane.streamlabs.spinwheel"},
    {"com.orvane.tactiva.streamlabs.changeprofile", "com.orvane.streamlabs.changeprofile"},
    // Streamlabs Desktop
    {"com.orvane.tactiva.streamlabsobs.scene", "com.orvane.streamlabs-desktop.scene"},
    {"com.orvane.tactiva.streamlabsobs.mixeraudio", "com.orvane.streamlabs-desktop.audio"},
    {"com.orvane.tactiva.streamlabsobs.source", "com.orvane.streamlabs-desktop.source"},
    {"com.orvane.tactiva.streamlabsobs.record", "com.orvane.streamlabs-desktop.record"},
    {"com.orvane.tactiva.streamlabsobs.stream", "com.orvane.streamlabs-desktop.stream"},
    // built-in key logic
    {"com.orvane.tactiva.keys.pressactions", "com.orvane.tactiva.keys.logic"},
};

void rename_legacy_action(Action &action)
{
    const auto it = action_renames.find(action.UUID);
    if (it == action_renames.end())
        return;
    action.UUID = it->second;
    action.Plugin.reset();
}

} // namespace tcv::dom::profile
