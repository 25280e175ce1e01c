// The action factory: the class behind each identifier, and new stored records from manifests.

#include <gtest/gtest.h>

#include "action_test_support.h"
#include "actions/builtin/page_navigation.h"
#include "actions/core/factory.h"
#include "actions/core/placeholders.h"
#include "core/model/resources/resources.h"

using namespace actiontest;

namespace {

class ActionFactory : public ::testing::Test {
protected:
    ActionFactory() : m_plugins(tcv::plugins::HostVersions{"12.0.0", "6.10.0"})
    {
        // The application's own plug-in declares the built-ins and one identifier it retired.
        load_plugin(m_plugins, m_dir / "shipped", false,
                    plugin_manifest("com.orvane.tactiva",
                                    {"com.orvane.tactiva.page.next", "com.orvane.tactiva.page.previous",
                                     "com.orvane.tactiva.multiactions.routine", "com.orvane.tactiva.dial.stack",
                                     "com.orvane.tactiva.system.retired"}));
        load_plugin(m_plugins, m_dir / "user", true,
                    plugin_manifest("com.example.counter",
                                    {"com.example.counter.press", "com.orvane.tactiva.page.indicator"}));
        m_resources = std::make_shared<tcv::resources::Resources>();
        fs::create_directories(m_dir / "resources");
        m_resources->set_path(m_dir / "resources");
        m_resources->load();
    }

    std::shared_ptr<TCVAction0> create(const std::string &identifier, bool isInMultiAction = false)
    {
        return tcv::actions::Factory(m_plugins, m_resources).create(stored(identifier, 2), isInMultiAction);
    }

    testsupport::TempDir m_dir;
    tcv::plugins::Storage m_plugins;
    std::shared_ptr<tcv::resources::Resources> m_resources;
};

template <typename T>
bool is(const std::shared_ptr<TCVAction0> &action)
{
    return dynamic_cast<T *>(action.get()) != nullptr;
}

} // namespace

TEST_F(ActionFactory, BuiltInIdentifiersSelectTheirClass)
{
    const auto next = create("com.orvane.tactiva.page.next");
    const auto previous = create("com.orvane.tactiva.page.previous");
    ASSERT_TRUE(next && previous);
    EXPECT_TRUE(is<KA_PageNavigation>(next));
    EXPECT_TRUE(is<KA_PageNavigation>(previous));
    EXPECT_STREQ(next->metaObject()->className(), "KA_PageNavigation");
    EXPECT_EQ(next->identifier(), "com.orvane.tactiva.page.next");
    EXPECT_EQ(previous->identifier(), "com.orvane.tactiva.page.previous");
    EXPECT_EQ(next->definition().Name, "Name of com.orvane.tactiva.page.next");
}

TEST_F(ActionFactory, MissingPluginGivesThePlaceholderWithoutDefinition)
{
    auto record = stored("com.example.removed.action", 3);
    record.Settings = {{"keep", "me"}};
    const auto action = tcv::actions::Factory(m_plugins, m_resources).create(record, false);
    ASSERT_TRUE(is<TCVUnknownAction>(action));
    EXPECT_STREQ(action->metaObject()->className(), "TCVAction0");
    EXPECT_EQ(action->definition().UUID, "");
    EXPECT_EQ(action->definition().States.size(), 1U);
    EXPECT_EQ(action->identifier(), "com.orvane.tactiva.unknown");
    EXPECT_EQ(action->definition().Controllers,
              (std::unordered_set<tcv::Controller>{tcv::Controller::Keypad, tcv::Controller::Encoder,
                                                   tcv::Controller::Quil}));
    EXPECT_EQ(action->action().States.size(), 3U);
    EXPECT_EQ(action->SaveToSettings(), record.Settings);
}

TEST_F(ActionFactory, ShippedIdentifierOutsideTheTableGivesThePlaceholderWithItsDefinition)
{
    const auto action = create("com.orvane.tactiva.system.retired");
    ASSERT_TRUE(is<TCVUnknownAction>(action));
    EXPECT_EQ(action->identifier(), "com.orvane.tactiva.system.retired");
    EXPECT_EQ(action->definition().States.size(), 2U);
}

TEST_F(ActionFactory, ActionsOfUserPluginsNeverUseBuiltInClasses)
{
    // A user plug-in that declares a built-in identifier still gets the plug-in action.
    const auto claimed = create("com.orvane.tactiva.page.indicator");
    EXPECT_FALSE(is<KA_PageNavigation>(claimed));
    EXPECT_EQ(claimed->identifier(), "com.orvane.tactiva.page.indicator");
    ASSERT_TRUE(claimed->definition().Plugin);
    EXPECT_EQ(claimed->definition().Plugin->UUID, "com.example.counter");
    EXPECT_EQ(create("com.example.counter.press")->identifier(), "com.example.counter.press");
}

TEST_F(ActionFactory, ContainersAreNeverHiddenMultiActionSteps)
{
    EXPECT_FALSE(create("com.orvane.tactiva.dial.stack", true)->isInMultiAction());
    EXPECT_TRUE(create("com.orvane.tactiva.page.next", true)->isInMultiAction());
    EXPECT_TRUE(create("com.orvane.tactiva.multiactions.routine", true)->isInMultiAction());
    EXPECT_TRUE(create("com.example.removed.action", true)->isInMultiAction());
}

TEST_F(ActionFactory, MadeActionsReachTheResourceStore)
{
    testsupport::write_file(m_dir / "sound.wav", "wav");
    const auto action = create("com.orvane.tactiva.page.next");
    ASSERT_TRUE(action->setResource("file", m_dir / "sound.wav"));
    EXPECT_EQ(action->getResource("file"), m_dir / "sound.wav");
}

TEST_F(ActionFactory, RestoredActionKeepsItsStoredRecord)
{
    // A record as a page manifest holds it, with every field the placeholder must carry over.
    const json stored_json = {
        {"UUID", "com.example.removed.action"},
        {"Name", "Removed"},
        {"ActionID", "0b7f6c1e-2d3a-4b5c-8d9e-0f1a2b3c4d5e"},
        {"LinkedTitle", false},
        {"State", 1},
        {"States", {{{"Title", "First"}, {"ShowTitle", true}, {"TitleColor", "#FFFFFF"}, {"TitleAlignment", "top"},
                     {"FontFamily", "Arial"}, {"FontStyle", "Bold"}, {"FontSize", 12}, {"FontUnderline", false},
                     {"OutlineThickness", 2}},
                    {{"Title", "Second"}}}},
        {"Settings", {{"path", "/tmp/x"}, {"nested", {{"a", {1, 2, 3}}}}}},
        {"Resources", nullptr},
        {"Plugin", {{"UUID", "com.example.removed"}, {"Name", "Removed plug-in"}, {"Version", "1.2"}}},
    };
    const auto record = stored_json.get<tcv::dom::Action>();
    const auto action = tcv::actions::Factory(m_plugins, m_resources).create(record, false);
    action->storeSettings();
    EXPECT_EQ(json(action->action()), stored_json);
}

TEST(StoredRecordOfManifestEntry, CopiesTheKindAndStartsEmpty)
{
    auto entry = definition("com.example.kind", {"On", "Off"});
    entry.Plugin = tcv::dom::ActionOrigin{"com.example", "Example", "1.0"};
    entry.MultiActionDelays = tcv::dom::MultiActionDelays{10, 20};
    tcv::TitleStyle style;
    style.color = "#123456";
    entry.States[0].Style = style;
    entry.States[0].Image = "/icons/on";
    entry.Encoder = tcv::dom::ActionEncoder{};
    entry.Encoder->background = "/icons/bg.png";
    entry.Encoder->Icon = "/icons/dial";

    const auto record = tcv::actions::actionToStoredRecord(entry);
    EXPECT_EQ(record.UUID, "com.example.kind");
    EXPECT_EQ(record.Name, entry.Name);
    EXPECT_EQ(record.Plugin->Version, "1.0");
    EXPECT_FALSE(record.ActionID.is_nil());
    EXPECT_NE(record.ActionID, tcv::actions::actionToStoredRecord(entry).ActionID);
    EXPECT_EQ(record.State, 0);
    EXPECT_EQ(record.Settings, json::object());
    EXPECT_EQ(record.MultiActionDelays->Delay2, 20);
    ASSERT_EQ(record.States.size(), 2U);
    EXPECT_EQ(record.States[0].Style, style);
    EXPECT_FALSE(record.States[0].Title);
    EXPECT_EQ(record.States[0].Image, "");
    EXPECT_FALSE(record.States[1].Style);
    ASSERT_TRUE(record.Encoder);
    EXPECT_EQ(record.Encoder->background, "/icons/bg.png");
    EXPECT_EQ(record.Encoder->Icon, "");

    entry.States.clear();
    entry.Encoder->background.clear();
    const auto bare = tcv::actions::actionToStoredRecord(entry);
    EXPECT_EQ(bare.States.size(), 1U);
    EXPECT_FALSE(bare.Encoder);
}

TEST(StoredRecordOfManifestEntry, TitlesStartLinkedUnlessLaterStatesHaveTheirOwn)
{
    struct Case {
        const char *name;
        std::vector<std::optional<std::string>> titles;
        int styledState = -1;
        int multiActionOnlyState = -1;
        bool linked;
    };
    const std::vector<Case> cases{
        {"no states", {}, -1, -1, true},
        {"only the first titled", {"On", std::nullopt}, -1, -1, true},
        {"second titled", {"On", "Off"}, -1, -1, false},
        {"second title empty", {"On", ""}, -1, -1, true},
        {"second styled", {"On", std::nullopt}, 1, -1, false},
        {"titled state only for multi-actions", {"On", "Off"}, -1, 1, true},
        {"first countable state skipped", {"Step", "On", std::nullopt}, -1, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto entry = definition("com.example.kind", c.titles);
        if (c.styledState >= 0)
            entry.States[static_cast<std::size_t>(c.styledState)].Style = tcv::TitleStyle{};
        if (c.multiActionOnlyState >= 0)
            entry.States[static_cast<std::size_t>(c.multiActionOnlyState)].OnlyForMultiAction = true;
        EXPECT_EQ(tcv::actions::actionToStoredRecord(entry).LinkedTitle, c.linked);
    }
}
