#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/dom/legacy_renames.h"

using namespace tcv;
using dom::profile::action_renames;
using dom::profile::rename_legacy_action;

namespace {

// The renames by family: old prefix, new prefix and suffixes ("old>new" where the suffix changes).
struct Family {
    const char *old_prefix;
    const char *new_prefix;
    std::vector<std::string> suffixes;
};

std::unordered_map<std::string, std::string> expected_table()
{
    const Family families[] = {
        {"com.orvane.tactiva.tipeeestream.", "com.tipeeestream.actions.", {"sceneelement>scene", "playcredits>credits"}},
        {"com.orvane.glimra.", "com.orvane.glimra.",
         {"lightsonoff>lights-on-off", "brightnessslider>brightness-slider", "temperatureslider>temperature-slider",
          "brightnessstepper>brightness-stepper", "temperaturestepper>temperature-stepper", "colorpicker>color-picker"}},
        {"com.orvane.tactiva.obs.", "com.orvane.obsstudio.", {"scene", "mixeraudio", "source", "stream", "record"}},
        {"com.orvane.tactiva.livechat.", "com.orvane.youtube.", {"message>chatmessage", "viewers"}},
        {"com.orvane.tactiva.twitch.", "com.orvane.twitch.",
         {"chatmessage", "viewers", "clear", "marker", "createclip", "openlastclip", "subchat", "slowchat",
          "followerschat", "playad", "streamtitle", "emotechat"}},
        {"com.orvane.tactiva.xsplit.", "com.xsplit.tactiva.",
         {"scene", "source", "record", "screenshot", "output", "microphone", "speakers>speaker"}},
        {"com.orvane.tactiva.streamlabs.", "com.orvane.streamlabs.",
         {"alert", "alert.pause", "alert.mute", "alert.skip", "playcredits", "emptyjar", "spinwheel", "changeprofile"}},
        {"com.orvane.tactiva.streamlabsobs.", "com.orvane.streamlabs-desktop.",
         {"scene", "mixeraudio>audio", "source", "record", "stream"}},
        {"com.orvane.tactiva.keys.", "com.orvane.tactiva.keys.", {"pressactions>logic"}},
    };
    std::unordered_map<std::string, std::string> table;
    for (const auto &family : families)
        for (const auto &suffix : family.suffixes) {
            const auto arrow = suffix.find('>');
            const auto old_suffix = suffix.substr(0, arrow);
            const auto new_suffix = arrow == std::string::npos ? suffix : suffix.substr(arrow + 1);
            table[family.old_prefix + old_suffix] = family.new_prefix + new_suffix;
        }
    return table;
}

dom::Action plugin_action(const std::string &id)
{
    dom::Action action(id);
    action.Plugin = dom::ActionOrigin{"com.example.old", "Old", "1.0"};
    action.Settings = {{"scene", "Main"}};
    action.Actions.push_back(dom::Action("com.orvane.tactiva.twitch.viewers"));
    return action;
}

} // namespace

TEST(DomLegacyRenames, EveryRetiredIdentifierMapsToItsSuccessor)
{
    EXPECT_EQ(action_renames.size(), 48u);
    EXPECT_EQ(action_renames, expected_table());

    for (const auto &[old_id, new_id] : action_renames) {
        EXPECT_FALSE(action_renames.contains(new_id)) << new_id << " is renamed again";
        auto action = plugin_action(old_id);
        rename_legacy_action(action);
        EXPECT_EQ(action.UUID, new_id);
        EXPECT_FALSE(action.Plugin) << old_id;
        // Only the one action changes: settings and children stay.
        EXPECT_EQ(action.Settings, (nlohmann::json{{"scene", "Main"}}));
        EXPECT_EQ(action.Actions.at(0).UUID, "com.orvane.tactiva.twitch.viewers");
    }
}

TEST(DomLegacyRenames, OtherIdentifiersStayAsTheyAre)
{
    for (const char *id : {"com.orvane.twitch.viewers", "com.orvane.tactiva.xsplit.speakers.",
                           "Com.Orvane.Tactiva.Xsplit.Speakers", "com.orvane.tactiva.hotkey", ""}) {
        auto action = plugin_action(id);
        rename_legacy_action(action);
        EXPECT_EQ(action.UUID, id);
        EXPECT_TRUE(action.Plugin) << id;
    }
    // The reader lower-cases identifiers, so an old identifier in capitals is renamed after reading.
    auto read = nlohmann::json{{"UUID", "Com.Orvane.Tactiva.StreamlabsOBS.MixerAudio"}}.get<dom::Action>();
    rename_legacy_action(read);
    EXPECT_EQ(read.UUID, "com.orvane.streamlabs-desktop.audio");
}
