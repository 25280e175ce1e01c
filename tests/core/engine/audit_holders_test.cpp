// Feedback holders across their lifetime and the paths they leave to the composer: a holder that
// replaces another one, layout files named in the ways actions name them, the built-in "$X0" dial
// layout as a dial's own, and the info bar's payloads.
#include <gtest/gtest.h>

#include "core/engine/viewmodels/feedback_holder.h"
#include "core/engine/viewmodels/feedback_holder_ribbon.h"
#include "core/engine/viewmodels/feedback_holder_support.h"
#include "tests/support/test_support.h"
#include "viewmodel_feedback_support.h"

using fbtest::DialAction;
using tcv::Coordinates;
using tcv::Feedbacks;

namespace {

QVariantMap ownLayout()
{
    return {{"id", "own"}, {"items", QVariantList{fbtest::item("title", "text", QRect(0, 0, 200, 40))}}};
}

class HolderAudit : public ::testing::Test {
protected:
    void SetUp() override { fbtest::preloadBuiltinLayouts(); }

    std::shared_ptr<fbtest::StripAdapter> adapter = std::make_shared<fbtest::StripAdapter>();
    testsupport::TempDir dir;
};

// Restores the working folder when the test leaves.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path &to) : m_old(std::filesystem::current_path())
    {
        std::filesystem::current_path(to);
    }
    ~WorkingFolder() { std::filesystem::current_path(m_old); }

private:
    std::filesystem::path m_old;
};

} // namespace

TEST_F(HolderAudit, HolderThatReplacesAnotherShowsTheSameDialLayout)
{
    auto action = std::make_shared<DialAction>(Coordinates{1, 0});
    action->layout = ownLayout();
    const std::string key = tcv::to_string(action->address());
    {
        Feedbacks first(fbtest::dial_row(2), adapter);
        first.applyLayout(action, {});
        ASSERT_NE(first.customComponent({1, 0}), nullptr);
        ASSERT_TRUE(CFeedbackComposer::isLayoutLoaded(key));
    }
    EXPECT_FALSE(CFeedbackComposer::isLayoutLoaded(key)) << "a destroyed holder gives its dial layouts back";

    Feedbacks second(fbtest::dial_row(2), adapter);
    second.applyLayout(action, {});
    ASSERT_NE(second.customComponent({1, 0}), nullptr) << "the dial's own layout, not the default one";
    EXPECT_EQ(second.customComponent({1, 0})->layoutKey, key);
    EXPECT_TRUE(second.defaultComponent({1, 0})->hidden);
    second.clearDial({1, 0}, false);
}

TEST_F(HolderAudit, LayoutFilesRelativeAbsoluteAndWithADriveLetter)
{
    testsupport::TempDir cwd;
    const std::string found = R"({"id":"found"})";
    const std::string decoy = R"({"id":"decoy"})";
    testsupport::write_file(dir / "rel" / "a.json", found);
    testsupport::write_file(cwd / "C:" / "b.json", found);
    testsupport::write_file(dir / "C:" / "b.json", decoy);
    WorkingFolder here(cwd.path());

    struct Case {
        std::string text;
        std::filesystem::path base;
        QString id; // empty: no layout
    };
    const Case cases[] = {
        {"rel/a.json", dir.path(), "found"},
        {(dir / "rel" / "a.json").string(), "/elsewhere", "found"},
        {"C:/b.json", dir.path(), "found"}, // used unchanged, not joined to the base folder
        {"rel/missing.json", dir.path(), ""},
    };
    for (const Case &c : cases) {
        const QVariant layout = tcv::feedback_holder::readLayoutFile(c.text, c.base);
        if (c.id.isEmpty())
            EXPECT_TRUE(layout.isNull()) << c.text;
        else
            EXPECT_EQ(layout.toMap().value("id").toString(), c.id) << c.text;
    }
}

TEST_F(HolderAudit, BuiltinX0AsTheDialsOwnLayoutAnimatesLikeTheDefault)
{
    Feedbacks holder(fbtest::dial_row(2), adapter);
    holder.onLatencyExpired();
    const Coordinates dial{0, 0};
    auto action = std::make_shared<DialAction>(dial);
    action->layout = QStringLiteral("$X0");
    holder.applyLayout(action, {});
    const auto *custom = holder.customComponent(dial);
    ASSERT_NE(custom, nullptr);
    auto shown = [&](const char *name) { return holder.composer().isElementEnabled(custom->elements.at(name).first); };
    const auto overlay = holder.alertOverlay(dial);

    holder.showRotationFeedback(dial, false, false);
    EXPECT_TRUE(testsupport::wait_until([&] { return shown("arrow-cw"); }));
    EXPECT_FALSE(shown("arrow-ccw"));

    // Pressing a dial of its own layout stops the arrows only; its error flash waits for the release.
    holder.showPressFeedback(dial, true, true);
    EXPECT_FALSE(shown("dial-press"));
    testsupport::drain_events();
    EXPECT_FALSE(holder.composer().isElementEnabled(overlay));
    holder.showPressFeedback(dial, false, true);
    EXPECT_TRUE(testsupport::wait_until([&] { return holder.composer().isElementEnabled(overlay); }));
    EXPECT_TRUE(holder.defaultComponent(dial)->hidden) << "the default layout stays hidden";
    holder.clearDial(dial, false);
}

TEST_F(HolderAudit, InfoBarPayloadsReachOnlyAStoredComponent)
{
    tcv::Ribbon bar(QSize(248, 58), adapter);
    bar.poke({{"title", QVariantMap{{"enabled", false}}}}); // nothing stored: nothing happens
    EXPECT_FALSE(bar.component().has_value());

    const std::string doc = R"({"id":"bar","items":[{"key":"title","type":"text","rect":[0,0,248,58]}]})";
    testsupport::write_file(dir / "layouts" / "bar.json", doc);
    auto action = std::make_shared<DialAction>(Coordinates{0, 0});
    action->layout = QStringLiteral("layouts/bar.json");
    bar.applyLayout(action, dir.path());
    ASSERT_TRUE(bar.component().has_value()) << "a relative file is read from the base folder";
    const auto title = bar.component()->second.elements.at("title").first;
    EXPECT_TRUE(bar.composer().isElementEnabled(title));

    bar.poke({{"title", QVariantMap{{"enabled", false}}}});
    EXPECT_FALSE(bar.composer().isElementEnabled(title));

    bar.setBackground(QImage());
    EXPECT_FALSE(bar.composer().isElementEnabled(bar.background()));

    const std::string name = bar.component()->first;
    bar.composer().removeLayoutComponent(bar.component()->second);
    CFeedbackComposer::unloadLayout(name, false);
}
