// The stand-ins for actions that nothing provides and for the title-style preview key.

#include <gtest/gtest.h>

#include <QFile>

#include "action_test_support.h"
#include "actions/core/core_notifier.h"
#include "actions/core/placeholders.h"

using namespace actiontest;

namespace {

tcv::dom::Action no_definition()
{
    tcv::dom::Action def;
    def.Controllers = {tcv::Controller::Keypad, tcv::Controller::Encoder, tcv::Controller::Quil};
    return def;
}

tcv::dom::Action orphan_record()
{
    auto record = stored("com.example.gone.action");
    record.Plugin = tcv::dom::ActionOrigin{"com.example.gone", "Gone", "4.2"};
    return record;
}

// The missing-plug-in events published while it lives.
class PublishedEvents {
public:
    PublishedEvents()
    {
        m_connection = QObject::connect(&TCVCoreNotifier::instance(), &TCVCoreNotifier::published,
                                        [this](const TCVCoreEvent::Event &event) { events.push_back(event); });
    }
    ~PublishedEvents() { QObject::disconnect(m_connection); }
    std::vector<TCVCoreEvent::Event> events;

private:
    QMetaObject::Connection m_connection;
};

} // namespace

TEST(UnknownAction, EveryInputAnnouncesTheMissingPlugin)
{
    PublishedEvents published;
    TCVUnknownAction action(no_definition(), orphan_record(), false);
    EXPECT_TRUE(action.isValidAction(0));
    EXPECT_FALSE(action.ProcessKeyDown(-1));
    EXPECT_FALSE(action.ProcessKeyUp(-1));
    EXPECT_FALSE(action.touchbarTap({3, 4}, "title", true));
    EXPECT_FALSE(action.encoderPress(true));
    EXPECT_FALSE(action.encoderRotate(1, false));

    ASSERT_EQ(published.events.size(), 5U);
    for (const auto &event : published.events) {
        ASSERT_EQ(event.index(), 0U);
        const auto &missing = std::get<TCVCoreEvent::PluginMissing>(event);
        EXPECT_EQ(missing.uuid, "com.example.gone");
        EXPECT_EQ(missing.version, "4.2");
        EXPECT_EQ(missing.name, "Gone");
    }
}

TEST(UnknownAction, WithoutPluginOriginNothingIsAnnounced)
{
    PublishedEvents published;
    TCVUnknownAction action(no_definition(), stored("com.example.gone.action"), false);
    EXPECT_FALSE(action.isValidAction(0));
    EXPECT_FALSE(action.ProcessKeyDown(-1));
    EXPECT_FALSE(action.ProcessKeyUp(-1));
    EXPECT_TRUE(published.events.empty());
}

TEST(UnknownAction, KeepsItsStoredRecordAndShowsNoState)
{
    auto record = orphan_record();
    record.Settings = {{"volume", 3}, {"path", "x"}};
    record.State = 1;
    record.States.resize(2);
    record.States[1].Image = "/some/image.png";
    TCVUnknownAction action(no_definition(), record, false);
    action.storeSettings();
    EXPECT_EQ(action.action().Settings, record.Settings);
    EXPECT_EQ(action.currentState(), 0);
    EXPECT_EQ(action.action().State, 1);
    EXPECT_EQ(action.stateImagePath(1), "");
    EXPECT_EQ(action.action().States.size(), 2U);
}

TEST(UnknownAction, NamesFallBackToTheStoredNameThenUnknown)
{
    struct Case {
        const char *definitionName;
        const char *storedName;
        const char *expected;
    };
    for (const auto &c : std::vector<Case>{{"Defined", "Stored", "Defined"},
                                           {"", "Stored", "Stored"},
                                           {"", "", "Unknown"}}) {
        auto def = no_definition();
        def.Name = c.definitionName;
        auto record = orphan_record();
        record.Name = c.storedName;
        TCVUnknownAction action(def, record, false);
        std::string title;
        EXPECT_TRUE(action.titleOverride(title, 1));
        EXPECT_EQ(title, c.expected);
        EXPECT_EQ(action.actionName(), c.expected);
        EXPECT_EQ(action.dialTitle(true), c.expected);
    }

    // A user title of state 0 still wins on the dial display.
    auto record = orphan_record();
    record.States[0].Title = "Mine";
    EXPECT_EQ(TCVUnknownAction(no_definition(), record, false).dialTitle(false), "Mine");
}

TEST(UnknownAction, PlaceholderPicturesAreCompiledIn)
{
    TCVUnknownAction action(no_definition(), orphan_record(), false);
    EXPECT_EQ(action.dialIcon(true), ":/images/dial_unknown.svg");
    EXPECT_EQ(action.defaultDialIcon(), ":/images/dial_unknown.svg");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(action.dialIcon(false))));

    for (int scale : {1, 2}) {
        QImage image;
        EXPECT_TRUE(action.dynamicImage(image, scale, 0, 0));
        EXPECT_EQ(image.size(), QSize(72 * scale, 72 * scale));
        EXPECT_GT(qAlpha(image.pixel(36 * scale, 36 * scale)), 0) << "the picture is drawn";
    }
}

TEST(UnknownAction, OnAnInformationBarItSetsItsOwnLayout)
{
    TCVUnknownAction action(no_definition(), orphan_record(), false);
    action.setAddress(address_at(1, 0, tcv::Controller::Quil, {2}));
    std::vector<bool> stacked;
    std::vector<std::pair<QVariantMap, bool>> feedback;
    QObject::connect(&action, &TCVAction0::feedbackLayoutChanged, [&](bool s) { stacked.push_back(s); });
    QObject::connect(&action, &TCVAction0::requestEncoderFeedback,
                     [&](const QVariantMap &payload, bool allowDefault) { feedback.emplace_back(payload, allowDefault); });

    action.willAppear();
    EXPECT_EQ(stacked, std::vector<bool>{true});
    const QVariantMap layout = action.encoderLayout().toMap();
    EXPECT_EQ(layout.value("id"), "com.orvane.tactiva.system.unknown.H");
    const QVariantList items = layout.value("items").toList();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toMap().value("key"), "icon");
    EXPECT_EQ(items[1].toMap().value("rect").toList(), (QVariantList{56, 1, 172, 48}));
    EXPECT_EQ(items[1].toMap().value("font").toMap(), (QVariantMap{{"size", 18}, {"weight", 600}}));

    ASSERT_EQ(feedback.size(), 1U);
    EXPECT_FALSE(feedback[0].second);
    EXPECT_EQ(feedback[0].first.value("title"), "Unknown");
    EXPECT_EQ(feedback[0].first.value("icon").value<QImage>().size(), QSize(144, 144));
}

TEST(UnknownAction, OnADialItAsksForAnOutlinedIcon)
{
    TCVUnknownAction action(no_definition(), orphan_record(), false);
    std::vector<std::pair<QVariantMap, bool>> feedback;
    QObject::connect(&action, &TCVAction0::requestEncoderFeedback,
                     [&](const QVariantMap &payload, bool allowDefault) { feedback.emplace_back(payload, allowDefault); });

    action.setAddress(address_at(0, 0, tcv::Controller::Encoder));
    action.willAppear();
    action.setAddress(address_at(0, 0, tcv::Controller::Keypad));
    action.willAppear();
    ASSERT_EQ(feedback.size(), 1U);
    EXPECT_TRUE(feedback[0].second);
    EXPECT_EQ(feedback[0].first, (QVariantMap{{"icon", QVariantMap{{"outline_w", 1}}}}));
}

TEST(DummyAction, HasOneStateAndIgnoresInput)
{
    TCVDummyAction action;
    EXPECT_EQ(action.identifier(), "com.orvane.tactiva.dummy");
    EXPECT_EQ(action.actionName(), "dummy");
    EXPECT_EQ(action.stateCount(true), 1);
    EXPECT_EQ(action.stateCount(false), 1);
    EXPECT_EQ(action.currentState(), 0);
    EXPECT_TRUE(action.isValidAction(0));
    EXPECT_TRUE(action.ProcessKeyDown(-1));
    EXPECT_TRUE(action.ProcessKeyUp(-1));
    EXPECT_TRUE(action.touchbarTap({}, "", false));
    EXPECT_TRUE(action.encoderPress(false));
    EXPECT_TRUE(action.encoderRotate(3, true));
    EXPECT_FALSE(action.definition().ActionID.is_nil());
    EXPECT_NE(action.definition().ActionID, action.action().ActionID);
    EXPECT_NE(action.action().ActionID, TCVDummyAction().action().ActionID);
    std::string title;
    QImage image;
    EXPECT_FALSE(action.dynamicTitle(title, 0, 0));
    EXPECT_FALSE(action.dynamicImage(image, 1, 0, 0));
}
