#include <gtest/gtest.h>

#include "core/model/dom/legacy_renames.h"
#include "core/model/plugins/legacy_identifiers.h"

using namespace tcv;

TEST(PluginStoreLegacyIds, AreTheTableTheProfileReadersApply)
{
    EXPECT_EQ(&dom::legacy_action_ids, &dom::profile::action_renames);
    EXPECT_EQ(dom::legacy_action_ids.size(), 48u);
}

TEST(PluginStoreLegacyIds, MapOnceToTheirSuccessor)
{
    const struct {
        const char *id;
        const char *current;
    } cases[] = {
        {"com.orvane.tactiva.xsplit.speakers", "com.xsplit.tactiva.speaker"},
        {"com.orvane.tactiva.streamlabsobs.mixeraudio", "com.orvane.streamlabs-desktop.audio"},
        {"com.orvane.tactiva.keys.pressactions", "com.orvane.tactiva.keys.logic"},
        {"com.orvane.tactiva.livechat.message", "com.orvane.youtube.chatmessage"},
        {"com.orvane.tactiva.tipeeestream.sceneelement", "com.tipeeestream.actions.scene"},
        {"com.orvane.glimra.colorpicker", "com.orvane.glimra.color-picker"},
        // Unchanged: letter case differs, already current, unknown, empty.
        {"com.orvane.tactiva.xsplit.Speakers", "com.orvane.tactiva.xsplit.Speakers"},
        {"COM.ORVANE.TACTIVA.TWITCH.VIEWERS", "COM.ORVANE.TACTIVA.TWITCH.VIEWERS"},
        {"com.xsplit.tactiva.speaker", "com.xsplit.tactiva.speaker"},
        {"com.orvane.tactiva.keys.logic", "com.orvane.tactiva.keys.logic"},
        {"com.example.counter.press", "com.example.counter.press"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dom::current_action_id(c.id), c.current) << c.id;

    for (const auto &[legacy, current] : dom::legacy_action_ids)
        EXPECT_EQ(dom::current_action_id(current), current) << "chained from " << legacy;
}

TEST(PluginStoreKnownOrigins, ListTheFirstPartyPluginsInOrder)
{
    const struct {
        const char *uuid;
        const char *name;
        std::size_t actions;
    } expected[] = {
        {"com.orvane.glimra", "Glimra", 6},
        {"com.orvane.obsstudio", "OBS Studio", 5},
        {"com.orvane.streamlabs", "Streamlabs", 8},
        {"com.orvane.streamlabs-desktop", "Streamlabs Desktop", 5},
        {"com.orvane.twitch", "Twitch", 12},
        {"com.xsplit.tactiva", "XSplit Controller", 7},
        {"com.orvane.youtube", "YouTube", 2},
    };
    ASSERT_EQ(dom::known_plugin_origins.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto &entry = dom::known_plugin_origins[i];
        EXPECT_EQ(entry.origin.UUID, expected[i].uuid);
        EXPECT_EQ(entry.origin.Name, expected[i].name);
        EXPECT_EQ(entry.origin.Version, "1.0");
        EXPECT_EQ(entry.action_ids.size(), expected[i].actions) << expected[i].uuid;
        for (const auto &id : entry.action_ids)
            EXPECT_TRUE(id.starts_with(std::string(expected[i].uuid) + ".")) << id;
    }
}

TEST(PluginStoreKnownOrigins, NameThePluginOfEveryRenamedFirstPartyAction)
{
    for (const auto &[legacy, current] : dom::legacy_action_ids) {
        const auto origin = dom::known_plugin_origin(current);
        const bool has_no_plugin = current.starts_with("com.tipeeestream.actions.")
                                   || current == "com.orvane.tactiva.keys.logic";
        EXPECT_EQ(origin.has_value(), !has_no_plugin) << current;
        if (origin) {
            EXPECT_TRUE(current.starts_with(origin->UUID + ".")) << current;
        }
    }

    const auto twitch = dom::known_plugin_origin("com.orvane.twitch.playad");
    ASSERT_TRUE(twitch);
    EXPECT_EQ(twitch->UUID, "com.orvane.twitch");
    EXPECT_EQ(twitch->Name, "Twitch");
    EXPECT_EQ(twitch->Version, "1.0");
    EXPECT_FALSE(dom::known_plugin_origin("com.tipeeestream.actions.scene"));
    EXPECT_FALSE(dom::known_plugin_origin("com.orvane.twitch"));
    EXPECT_FALSE(dom::known_plugin_origin("com.orvane.tactiva.twitch.playad")); // legacy ids are not mapped here
    EXPECT_FALSE(dom::known_plugin_origin("COM.ORVANE.TWITCH.PLAYAD"));
}
