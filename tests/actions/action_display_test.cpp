// What actions show by default on dial displays and information bars, and their status feedback.

#include <gtest/gtest.h>

#include "action_test_support.h"
#include "actions/core/action0.h"
#include "core/base/util/key_image.h"

using namespace actiontest;

namespace {

tcv::dom::Action dial_definition(const std::string &identifier, std::unordered_set<tcv::Controller> kinds)
{
    auto def = definition(identifier);
    def.Controllers = std::move(kinds);
    return def;
}

// Counts the plug-in notices it receives.
class NoticeAction : public TCVAction0 {
public:
    using TCVAction0::TCVAction0;
    int connected = 0;
    int disconnected = 0;
    void pluginConnected() override { ++connected; }
    void pluginDisconnected() override { ++disconnected; }
};

} // namespace

TEST(ActionDisplay, DefinitionWithoutDialBlockGivesTheDefaults)
{
    testsupport::TempDir dir;
    testsupport::write_file(dir / "icon@2x.png", "png");
    auto def = definition("com.example.plain");
    def.Icon = (dir / "icon").string();
    const TCVAction0 action(def, stored("com.example.plain"), false);

    EXPECT_EQ(action.stackColor(), QColor(0x3D, 0x6E, 0xE0));
    EXPECT_EQ(action.triggerDescription(0), "");
    EXPECT_EQ(action.dialIcon(false), (dir / "icon@2x.png").string());
    EXPECT_EQ(action.dialIcon(true), "");
    EXPECT_EQ(action.dialBackground(), "");
    const QVariant layout = action.encoderLayout();
    EXPECT_TRUE(layout.isValid());
    EXPECT_TRUE(layout.isNull());
    EXPECT_EQ(layout.metaType(), QMetaType::fromType<std::nullptr_t>());
    EXPECT_TRUE(action.layoutPreset().isEmpty());
    EXPECT_EQ(action.iconFeedbackDefaults(), (QVariantMap{{"icon", QVariantMap{{"enabled", true}}}}));
}

TEST(ActionDisplay, StackColourAcceptsHexAndNamesOnly)
{
    const std::vector<std::pair<std::string, QColor>> cases{
        {"#FF0000", QColor(255, 0, 0)},   {"#0f0", QColor(0, 255, 0)},
        {"#800000FF", QColor(0, 0, 255, 128)}, {"orange", QColor(255, 165, 0)},
        {"not a colour", QColor(61, 110, 224)}, {"#12345", QColor(61, 110, 224)},
        {"#111222333", QColor(61, 110, 224)},
    };
    for (const auto &[text, colour] : cases) {
        auto def = definition("com.example.dial");
        def.Encoder = tcv::dom::ActionEncoder{};
        def.Encoder->StackColor = text;
        EXPECT_EQ(TCVAction0(def, stored("com.example.dial"), false).stackColor(), colour) << text;
    }
}

TEST(ActionDisplay, DialBlockOfTheDefinitionFeedsTheDialDisplay)
{
    testsupport::TempDir dir;
    testsupport::write_file(dir / "dial.svg", "svg");
    auto def = dial_definition("com.example.dial", {tcv::Controller::Encoder});
    def.Encoder = tcv::dom::ActionEncoder{};
    def.Encoder->Icon = (dir / "dial").string();
    def.Encoder->TriggerDescription = {{tcv::dom::TriggerKind::Push, "Mute"}};
    def.Encoder->layout = json{{"id", "$X1"}, {"items", {{{"key", "title"}, {"rect", {0, 0, 200, 100}}}}}};
    def.Encoder->layoutPreset = json{{"title", {{"enabled", false}}}};
    const TCVAction0 action(def, stored("com.example.dial"), false);

    EXPECT_EQ(action.triggerDescription(1), "Mute");
    EXPECT_EQ(action.triggerDescription(0), "");
    EXPECT_EQ(action.defaultDialIcon(), (dir / "dial.svg").string());
    const QVariantMap layout = action.encoderLayout().toMap();
    EXPECT_EQ(layout.value("id").toString(), "$X1");
    const QVariantMap item = layout.value("items").toList().at(0).toMap();
    EXPECT_EQ(item.value("rect").toList(), (QVariantList{0, 0, 200, 100}));
    EXPECT_EQ(action.layoutPreset(), (QVariantMap{{"title", QVariantMap{{"enabled", false}}}}));
}

TEST(ActionDisplay, EmptyPresetsGiveEmptyMaps)
{
    for (const json &preset : {json::object(), json::array(), json(nullptr), json::array({1})}) {
        auto def = definition("com.example.dial");
        def.Encoder = tcv::dom::ActionEncoder{};
        def.Encoder->layoutPreset = preset;
        EXPECT_TRUE(TCVAction0(def, stored("com.example.dial"), false).layoutPreset().isEmpty()) << preset;
    }
}

TEST(ActionDisplay, RunTimeLayoutOnlyForDialAndPanelActions)
{
    const QVariant layout = QString("$Y1");
    struct Case {
        const char *name;
        std::unordered_set<tcv::Controller> kinds;
        bool taken;
    };
    for (const auto &c : std::vector<Case>{{"keypad only", {tcv::Controller::Keypad}, false},
                                           {"dial", {tcv::Controller::Encoder}, true},
                                           {"panel", {tcv::Controller::Quil}, true}}) {
        SCOPED_TRACE(c.name);
        auto def = dial_definition("com.example.layout", c.kinds);
        def.Encoder = tcv::dom::ActionEncoder{};
        def.Encoder->layout = json{{"id", "$B1"}};
        TCVAction0 action(def, stored("com.example.layout"), false);
        std::vector<bool> stackedSignals;
        QObject::connect(&action, &TCVAction0::feedbackLayoutChanged, [&](bool s) { stackedSignals.push_back(s); });

        // The manifest layout is used for dials only.
        if (c.kinds.contains(tcv::Controller::Encoder))
            EXPECT_EQ(action.encoderLayout().toMap().value("id"), "$B1");
        else
            EXPECT_TRUE(action.encoderLayout().isNull());

        action.setEncoderLayout(layout, true);
        EXPECT_EQ(action.encoderLayout() == layout, c.taken);
        EXPECT_EQ(stackedSignals, c.taken ? std::vector<bool>{true} : std::vector<bool>{});
    }
}

TEST(ActionDisplay, DialTitleAndFeedbackDefaultsComeFromStateZero)
{
    auto record = stored("com.example.dial");
    TCVAction0 untitled(definition("com.example.dial"), record, false);
    EXPECT_EQ(untitled.dialTitle(false), "Definition com.example.dial");
    EXPECT_EQ(untitled.dialTitle(true), "");

    record.States[0].Title = "";
    EXPECT_EQ(TCVAction0(definition("com.example.dial"), record, false).dialTitle(false), "");

    tcv::TitleStyle style;
    style.show_title = true;
    style.color = "#00FF00";
    record.States[0].Style = style;
    record.Encoder = tcv::dom::ActionEncoder{};
    record.Encoder->IconVisible = false;
    const TCVAction0 styled(definition("com.example.dial"), record, false);
    EXPECT_EQ(styled.titleFeedbackDefaults(),
              (QVariantMap{{"title", QVariantMap{{"enabled", true}, {"color", "#00FF00"}}}}));
    EXPECT_EQ(styled.iconFeedbackDefaults(), (QVariantMap{{"icon", QVariantMap{{"enabled", false}}}}));

    // Without a style of its own, the default of the action's controller kind; an unplaced action
    // uses the key grid's.
    const tcv::TitleStyle keypad = tcv::TitleStyle::defaults_for(1);
    EXPECT_EQ(untitled.titleFeedbackDefaults(),
              (QVariantMap{{"title", QVariantMap{{"enabled", keypad.show_title},
                                                  {"color", QString::fromStdString(keypad.color)}}}}));
    const tcv::TitleStyle dial = tcv::TitleStyle::defaults_for(2);
    untitled.setAddress(address_at(0, 0, tcv::Controller::Encoder));
    EXPECT_EQ(untitled.titleFeedbackDefaults().value("title").toMap().value("color"),
              QString::fromStdString(dial.color));
}

TEST(ActionDisplay, PluginNoticesReachOnlyTheActionsOfTheIdentifier)
{
    NoticeAction action(definition("com.example.notice"), stored("com.example.notice"), false);
    action.notifyPluginLoadState(true, "com.example.notice");
    action.notifyPluginLoadState(false, "com.example.notice");
    action.notifyPluginLoadState(true, "com.example.other");
    EXPECT_EQ(action.connected, 1);
    EXPECT_EQ(action.disconnected, 1);
}

TEST(ActionDisplay, StatusFeedbackUsesTheDevicesResolution)
{
    FakeHost host;
    ScopedHost installed(host);
    host.high_dpi = {{"@(1)[4057/128/CL15K1A00134]", true}};
    TCVAction0 action(definition("com.example.key"), stored("com.example.key"), false);
    std::vector<std::pair<QImage, int>> shown;
    QObject::connect(&action, &TCVAction0::requestKeyFeedback,
                     [&](const QImage &image, int duration) { shown.emplace_back(image, duration); });

    action.showStatusFeedback(true); // unplaced: the core has no such device
    EXPECT_TRUE(shown.empty());

    action.setAddress(address_at(0, 0));
    action.showStatusFeedback(true);
    action.showStatusFeedback(true);
    host.high_dpi.begin()->second = false;
    action.showStatusFeedback(false);
    ASSERT_EQ(shown.size(), 3U);
    const QImage alert2x = tcv::image::status_symbol(tcv::image::symbol_kind::alert, true);
    ASSERT_FALSE(alert2x.isNull());
    EXPECT_EQ(shown[0].first.cacheKey(), alert2x.cacheKey());
    EXPECT_EQ(shown[1].first.cacheKey(), shown[0].first.cacheKey());
    EXPECT_EQ(shown[2].first.cacheKey(), tcv::image::status_symbol(tcv::image::symbol_kind::ok, false).cacheKey());
    EXPECT_EQ(shown[0].second, -1);
}
