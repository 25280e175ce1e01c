// The action base: state lists, position and context, states, titles and stored settings.

#include <gtest/gtest.h>

#include "action_test_support.h"
#include "actions/core/action0.h"

using namespace actiontest;

namespace {

// An action with settings of its own, as the built-in actions have.
class SettingsAction : public TCVAction0 {
public:
    using TCVAction0::TCVAction0;
    int volume = 0;

    void RestoreFromSettings(const nlohmann::json &settings) override { volume = settings.value("volume", 0); }
    nlohmann::json SaveToSettings() const override { return {{"volume", volume}}; }
};

// The names of the signals in the order they were emitted, with iconChanged's mode.
class SignalOrder {
public:
    explicit SignalOrder(TCVAction0 &action)
    {
        QObject::connect(&action, &TCVAction0::actionChanged, [this] { names.push_back("actionChanged"); });
        QObject::connect(&action, &TCVAction0::iconChanged,
                         [this](int mode) { names.push_back("iconChanged " + std::to_string(mode)); });
    }
    std::vector<std::string> names;
};

using Strings = std::vector<std::string>;

} // namespace

TEST(ActionBase, StateListsFollowTheDefinition)
{
    // Without identifier: one definition state, every stored state kept.
    tcv::dom::Action anonymous;
    anonymous.States.resize(3);
    TCVAction0 unknown(anonymous, stored("com.example.gone", 4), false);
    EXPECT_EQ(unknown.definition().States.size(), 1U);
    EXPECT_EQ(unknown.action().States.size(), 4U);
    EXPECT_EQ(unknown.identifier(), "com.orvane.tactiva.unknown");

    TCVAction0 emptyStored(anonymous, tcv::dom::Action{}, false);
    EXPECT_EQ(emptyStored.action().States.size(), 1U);

    // With identifier: the stored list is cut or filled to the definition's count.
    const auto two = definition("com.example.two", {"A", "B"});
    auto three = stored("com.example.two", 3);
    three.States[2].Title = "dropped";
    EXPECT_EQ(TCVAction0(two, three, false).action().States.size(), 2U);
    const TCVAction0 filled(two, stored("com.example.two", 1), false);
    ASSERT_EQ(filled.action().States.size(), 2U);
    EXPECT_FALSE(filled.action().States[1].Title);

    tcv::dom::Action noStates = definition("com.example.none");
    noStates.States.clear();
    const TCVAction0 padded(noStates, stored("com.example.none", 0), false);
    EXPECT_EQ(padded.definition().States.size(), 1U);
    EXPECT_EQ(padded.action().States.size(), 1U);
}

TEST(ActionBase, ContextIsTheDigestOfThePositionAndIdentifier)
{
    TCVAction0 action(definition("com.example.key"), stored("com.example.key"), false);
    EXPECT_EQ(action.context(), "");
    EXPECT_TRUE(action.matchesContext(""));

    action.setAddress(address_at(0, 0));
    const std::string text = "@(1)[4057/128/CL15K1A00134]//9e0a4b7c-1f5d-4e2a-8c3b-6d7e8f901234//Keypad//(0,0)"
                             "//{com.example.key}";
    const auto digest = testsupport::run_python("import hashlib,sys;print(hashlib.md5(sys.argv[1].encode()).hexdigest())",
                                                {text});
    ASSERT_EQ(digest.exit_code, 0) << digest.err;
    EXPECT_EQ(action.context() + "\n", digest.out);
    EXPECT_TRUE(action.matchesContext(action.context()));
    EXPECT_FALSE(action.matchesContext(""));

    action.setAddress(address_at(0, -1));
    EXPECT_EQ(action.context(), "");
    EXPECT_EQ(action.address().coordinates.row, -1);
}

TEST(ActionBase, ContextsTellChildrenAndIdentifiersApart)
{
    TCVAction0 first(definition("com.example.key"), stored("com.example.key"), false);
    TCVAction0 second(definition("com.example.key"), stored("com.example.key"), false);
    first.setAddress(address_at(2, 1, tcv::Controller::Keypad, {0}));
    second.setAddress(address_at(2, 1, tcv::Controller::Keypad, {1}));
    EXPECT_EQ(first.context().size(), 32U);
    EXPECT_NE(first.context(), second.context());

    tcv::dom::Action anonymous;
    TCVAction0 unknown(anonymous, stored("com.example.gone"), false);
    unknown.setAddress(address_at(0, 0));
    const auto digest = testsupport::run_python(
        "import hashlib,sys;print(hashlib.md5(sys.argv[1].encode()).hexdigest())",
        {"@(1)[4057/128/CL15K1A00134]//9e0a4b7c-1f5d-4e2a-8c3b-6d7e8f901234//Keypad//(0,0)"
         "//{com.orvane.tactiva.unknown}"});
    EXPECT_EQ(unknown.context() + "\n", digest.out);
}

TEST(ActionBase, StateCountLeavesOutMultiActionOnlyStatesInMode0)
{
    auto def = definition("com.example.toggle", {"On", "Off", "Step"});
    def.States[2].OnlyForMultiAction = true;
    def.States[1].OnlyForMultiAction = false;
    const TCVAction0 action(def, stored("com.example.toggle"), false);
    EXPECT_EQ(action.stateCount(false), 2);
    EXPECT_EQ(action.stateCount(true), 3);
}

TEST(ActionBase, SetStateWrapsStoresAndSignals)
{
    struct Case {
        const char *name;
        int states;
        bool multiActionOnlySecond;
        bool inMultiAction;
        std::optional<bool> supportedInMultiActions;
        int requested;
        int expected;
        Strings emitted;
    };
    const Strings both{"actionChanged", "iconChanged 17"};
    const Strings changedOnly{"actionChanged"};
    const std::vector<Case> cases{
        {"two states wrap", 2, false, false, std::nullopt, 5, 1, both},
        {"one state stays 0", 1, false, false, std::nullopt, 3, 0, both},
        {"hidden multi-action step keeps its image", 2, false, true, std::nullopt, 1, 1, changedOnly},
        {"step of a kind not shown in multi-actions", 2, false, true, false, 1, 1, both},
        {"multi-action-only state is not counted", 2, true, false, std::nullopt, 1, 0, both},
        {"negative state wraps from the end", 3, false, false, std::nullopt, -1, 2, both},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto def = definition("com.example.states", std::vector<std::optional<std::string>>(c.states));
        if (c.multiActionOnlySecond)
            def.States[1].OnlyForMultiAction = true;
        def.SupportedInMultiActions = c.supportedInMultiActions;
        TCVAction0 action(def, stored("com.example.states"), c.inMultiAction);
        SignalOrder order(action);
        action.setState(c.requested);
        EXPECT_EQ(action.currentState(), c.expected);
        EXPECT_EQ(action.action().State, c.expected);
        EXPECT_EQ(order.names, c.emitted);
    }
}

TEST(ActionBase, StoringSettingsWritesTheWriterAndThePluginOfTheDefinition)
{
    auto def = definition("com.example.volume", {"A", "B"});
    def.Plugin = tcv::dom::ActionOrigin{"com.example", "Example", "3.0"};
    auto record = stored("com.example.volume");
    record.Plugin = tcv::dom::ActionOrigin{"com.example", "Example", "1.0"};
    SettingsAction action(def, record, false);
    action.volume = 7;

    SignalOrder order(action);
    action.setState(1);
    EXPECT_EQ(action.action().Settings, (json{{"volume", 7}}));
    ASSERT_TRUE(action.action().Plugin);
    EXPECT_EQ(action.action().Plugin->Version, "3.0");
    EXPECT_EQ(order.names, (Strings{"actionChanged", "iconChanged 17"}));

    // Without a plug-in in the definition the stored origin stays.
    SettingsAction builtIn(definition("com.example.volume"), record, false);
    builtIn.storeSettings();
    EXPECT_EQ(builtIn.action().Plugin->Version, "1.0");
}

TEST(ActionBase, TitlesFallBackToTheDefinitionOfTheAskedState)
{
    auto record = stored("com.example.titles", 2);
    record.States[0].Title = "";     // set but empty
    record.States[1].Title = "Mine"; // user title
    TCVAction0 action(definition("com.example.titles", {"Default 0", std::nullopt}), record, false);

    EXPECT_EQ(action.getStateTitle(0), "Default 0");
    EXPECT_EQ(action.getStateTitle(1), "Mine");
    EXPECT_EQ(action.getStateTitle(2), "");
    EXPECT_EQ(action.getStateTitle(-1), "");

    action.setStateTitle(1, "");
    EXPECT_FALSE(action.action().States[1].Title);
    EXPECT_EQ(action.getStateTitle(1), "");
    action.setStateTitle(5, "ignored");
    EXPECT_EQ(action.action().States.size(), 2U);
}

TEST(ActionBase, LinkedTitlesShareStateZero)
{
    auto record = stored("com.example.linked", 2);
    record.LinkedTitle = true;
    TCVAction0 action(definition("com.example.linked", {"D0", "D1"}), record, false);
    SignalOrder order(action);

    action.setStateTitle(1, "Shared");
    EXPECT_EQ(action.action().States[0].Title, "Shared");
    EXPECT_FALSE(action.action().States[1].Title);
    EXPECT_EQ(action.getStateTitle(1), "Shared");
    EXPECT_TRUE(order.names.empty());
}

TEST(ActionBase, UnlinkingCopiesStateZeroAndDropsOtherStyles)
{
    auto record = stored("com.example.linked", 3);
    record.LinkedTitle = true;
    record.States[0].Title = "Zero";
    record.States[1].Style = tcv::TitleStyle{};
    TCVAction0 action(definition("com.example.linked", {"a", "b", "c"}), record, false);

    action.setLinkedTitle(0, false);
    EXPECT_FALSE(action.action().LinkedTitle);
    for (const auto &state : action.action().States) {
        EXPECT_EQ(state.Title, "Zero");
    }
    EXPECT_FALSE(action.action().States[1].Style);
}

TEST(ActionBase, LinkingMovesTheChosenTitleToStateZero)
{
    tcv::TitleStyle style;
    style.color = "#FF0000";
    auto record = stored("com.example.linked", 2);
    record.States[0].Title = "Zero";
    record.States[1].Title = "One";
    record.States[1].Style = style;
    TCVAction0 action(definition("com.example.linked", {"a", "b"}), record, false);

    action.setLinkedTitle(1, true);
    EXPECT_TRUE(action.action().LinkedTitle);
    EXPECT_EQ(action.action().States[0].Title, "One");
    EXPECT_EQ(action.action().States[0].Style, style);
    EXPECT_FALSE(action.action().States[1].Title);
    EXPECT_FALSE(action.action().States[1].Style);
}

TEST(ActionBase, LinkingNeedsTwoCountableStates)
{
    auto def = definition("com.example.linked", {"a", "b"});
    def.States[1].OnlyForMultiAction = true;
    TCVAction0 action(def, stored("com.example.linked", 2), false);
    action.setLinkedTitle(0, true);
    EXPECT_FALSE(action.action().LinkedTitle);
}

TEST(ActionBase, MultiActionDelaysPreferTheStoredPair)
{
    auto def = definition("com.example.delay");
    auto record = stored("com.example.delay");
    EXPECT_EQ(TCVAction0(def, record, false).multiActionDelays(), (std::pair{100, 100}));
    def.MultiActionDelays = tcv::dom::MultiActionDelays{20, 30};
    EXPECT_EQ(TCVAction0(def, record, false).multiActionDelays(), (std::pair{20, 30}));
    record.MultiActionDelays = tcv::dom::MultiActionDelays{0, 5};
    EXPECT_EQ(TCVAction0(def, record, false).multiActionDelays(), (std::pair{0, 5}));
}

TEST(ActionBase, BaseOperationsAnswerTheirDefaults)
{
    TCVAction0 action(definition("com.example.base"), stored("com.example.base"), false);
    EXPECT_FALSE(action.isPluginAction());
    EXPECT_FALSE(action.isValidAction(0));
    EXPECT_TRUE(action.ProcessKeyDown(-1));
    EXPECT_TRUE(action.ProcessKeyUp(-1));
    EXPECT_TRUE(action.touchbarTap({1, 2}, "icon", false));
    EXPECT_TRUE(action.encoderPress(true));
    EXPECT_TRUE(action.encoderRotate(-2, false));
    EXPECT_TRUE(action.switchesStatesAutomatically());
    EXPECT_TRUE(action.acceptsInput(2));
    EXPECT_EQ(action.SaveToSettings(), json::object());
    EXPECT_EQ(action.findChild("x"), nullptr);
    std::string title;
    EXPECT_FALSE(action.titleOverride(title, 0));
    QImage image;
    EXPECT_FALSE(action.dynamicImage(image, 1, 0, 0));
}
