// Dial and touch-strip feedback requests: which layout a dial shows, what the requests change on
// the strip's layers, and the animations that input feedback starts.
#include <gtest/gtest.h>

#include <QPainter>

#include "core/engine/viewmodels/feedback_holder.h"
#include "tests/support/test_support.h"
#include "viewmodel_feedback_support.h"

using fbtest::DialAction;
using tcv::Coordinates;
using tcv::Feedbacks;

namespace {

class DialFeedback : public ::testing::Test {
protected:
    void SetUp() override
    {
        fbtest::preloadBuiltinLayouts();
        Feedbacks::Geometry g;
        g.columns = 2;
        g.rows = 2;
        g.outlines = true;
        // The margins and spacing of a strip with outlines: grown outlines of one row must not meet.
        g.marginLeft = g.marginTop = g.marginRight = g.marginBottom = 15;
        g.spacingX = 20;
        g.spacingY = 10;
        g.animatedBackground = true;
        holder = std::make_unique<Feedbacks>(g, adapter);
        holder->onLatencyExpired();
    }

    std::shared_ptr<DialAction> action(Coordinates at, QVariant layout)
    {
        auto a = std::make_shared<DialAction>(at);
        a->layout = std::move(layout);
        return a;
    }

    // Whether the named element of a component is enabled in the view.
    bool shown(const CFeedbackComposer::component_t *component, const char *name)
    {
        return component && holder->composer().isElementEnabled(component->elements.at(name).first);
    }

    std::shared_ptr<fbtest::StripAdapter> adapter = std::make_shared<fbtest::StripAdapter>();
    std::unique_ptr<Feedbacks> holder;
    testsupport::TempDir dir;
};

QVariantMap customLayout(const char *id, QVariantList items)
{
    return {{"id", id}, {"items", items}};
}

} // namespace

TEST_F(DialFeedback, UnusableLayoutsShowTheDefaultWithTheBasePath)
{
    testsupport::write_file(dir / "bad.json", "{ not json");
    const QVariant layouts[] = {QVariant(QString()), QVariant(QVariantMap()), QVariant(QStringLiteral("missing.json")),
                                QVariant(QStringLiteral("bad.json")), QVariant::fromValue(nullptr)};
    for (const QVariant &layout : layouts) {
        const Coordinates dial{1, 0};
        holder->clearDial(dial, false);
        ASSERT_TRUE(holder->defaultComponent(dial)->hidden);
        holder->applyLayout(action(dial, layout), dir.path());
        EXPECT_EQ(holder->customComponent(dial), nullptr) << layout.toString().toStdString();
        EXPECT_FALSE(holder->defaultComponent(dial)->hidden);
        EXPECT_EQ(holder->defaultComponent(dial)->path, dir.path());
        EXPECT_TRUE(shown(holder->defaultComponent(dial), "title"));
    }
}

TEST_F(DialFeedback, BuiltinIdsAndLayoutFilesBecomeTheDialsOwnLayout)
{
    const Coordinates dial{0, 1};
    auto a = action(dial, QStringLiteral("$X0"));
    holder->applyLayout(a, dir.path());
    ASSERT_NE(holder->customComponent(dial), nullptr);
    EXPECT_EQ(holder->customComponent(dial)->layoutKey, "$X0");
    EXPECT_TRUE(holder->defaultComponent(dial)->hidden);
    holder->clearDial(dial, false);
    EXPECT_TRUE(CFeedbackComposer::isLayoutLoaded("$X0")) << "a built-in layout is not unloaded";

    const std::string doc =
        R"({"id":"file","items":[{"key":"title","type":"text","rect":[0,0,200,40]}]})";
    testsupport::write_file(dir / "sub" / "layout.json", doc);
    testsupport::TempDir other;
    testsupport::write_file(other / "abs.json", doc);
    const std::pair<std::string, std::filesystem::path> files[] = {
        {"sub/layout.json", dir.path()},
        {(other / "abs.json").string(), "/nowhere"},
    };
    for (const auto &[file, base] : files) {
        a->layout = QString::fromStdString(file);
        holder->applyLayout(a, base);
        const auto *custom = holder->customComponent(dial);
        ASSERT_NE(custom, nullptr) << file;
        const std::string key = tcv::to_string(a->address());
        EXPECT_EQ(custom->layoutKey, key);
        EXPECT_EQ(custom->position, QPoint(15, 125));
        EXPECT_TRUE(CFeedbackComposer::isLayoutLoaded(key));
        holder->clearDial(dial, false);
        EXPECT_EQ(holder->customComponent(dial), nullptr);
        EXPECT_FALSE(CFeedbackComposer::isLayoutLoaded(key)) << "cleared dials give their layout back";
    }
}

TEST_F(DialFeedback, LayoutThatCannotBePlacedDoesNotBlockTheNextOne)
{
    const Coordinates dial{1, 1};
    auto a = action(dial, customLayout("broken", {fbtest::item("title", "no-such-type", QRect(0, 0, 50, 20))}));
    holder->applyLayout(a, {});
    EXPECT_EQ(holder->customComponent(dial), nullptr);
    EXPECT_TRUE(holder->defaultComponent(dial)->hidden) << "a failed layout shows neither";
    EXPECT_FALSE(CFeedbackComposer::isLayoutLoaded(tcv::to_string(a->address())));

    a->layout = customLayout("good", {fbtest::item("title", "text", QRect(0, 0, 50, 20))});
    holder->applyLayout(a, {});
    EXPECT_NE(holder->customComponent(dial), nullptr);
    holder->clearDial(dial, false);
}

TEST_F(DialFeedback, ValuesKeepTheActionsOwnTitleEntry)
{
    const Coordinates dial{0, 0};
    auto a = action(dial, QVariant::fromValue(nullptr));
    a->name = "WWWWWW";
    holder->applyLayout(a, {});
    const QRect titleArea(15 + 10, 15 + 5, 180, 30);
    auto inkIn = [&](const QRect &area) {
        const QImage image = holder->composer().renderImage(Qt::black);
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixelColor(x, y) != QColor(Qt::black))
                    return true;
        return false;
    };

    holder->applyValues(a); // empty dial title: the default name is shown
    EXPECT_TRUE(inkIn(titleArea));

    a->preset = {{"title", QVariantMap{{"enabled", false}}}};
    holder->applyValues(a);
    EXPECT_FALSE(shown(holder->defaultComponent(dial), "title"));
    EXPECT_FALSE(inkIn(titleArea));
}

TEST_F(DialFeedback, FeedbackPayloadsReachOnlyAllowedComponents)
{
    const Coordinates plain{0, 0}, custom{1, 0};
    holder->applyLayout(action(plain, {}), {});
    holder->applyLayout(action(custom, customLayout("c", {fbtest::item("icon", "rectangle", QRect(0, 0, 40, 40))})), {});
    const QVariantMap payload{{"title", QVariantMap{{"enabled", false}}}};

    EXPECT_FALSE(holder->setFeedback(plain, payload, false));
    EXPECT_TRUE(shown(holder->defaultComponent(plain), "title"));
    EXPECT_TRUE(holder->setFeedback(plain, payload, true));
    EXPECT_FALSE(shown(holder->defaultComponent(plain), "title"));
    EXPECT_TRUE(holder->setFeedback(custom, {{"icon", QVariantMap{{"enabled", false}}}}, false));
    EXPECT_FALSE(shown(holder->customComponent(custom), "icon"));
    EXPECT_FALSE(holder->setFeedback(Coordinates{5, 5}, payload, true));

    EXPECT_TRUE(holder->probeScroll(plain, "title"));
    EXPECT_FALSE(holder->probeScroll(custom, "title")) << "no fallback to the default layout";

    ASSERT_TRUE(holder->stackComponent(plain)->hidden);
    EXPECT_TRUE(holder->setStackFeedback(plain, {{"stack", QVariantMap{{"opacity", 0.5}}}}));
    EXPECT_FALSE(holder->stackComponent(plain)->hidden);
    holder->clearDial(plain, true);
    EXPECT_FALSE(holder->stackComponent(plain)->hidden);
    holder->clearDial(plain, false);
    EXPECT_TRUE(holder->stackComponent(plain)->hidden);
    holder->clearDial(custom, false);
}

TEST_F(DialFeedback, PressShowsItsLookAndOnlyTheReleaseFlashesTheError)
{
    const Coordinates dial{1, 1};
    holder->applyLayout(action(dial, {}), {});
    const auto *component = holder->defaultComponent(dial);
    const auto overlay = holder->alertOverlay(dial);

    holder->showPressFeedback(dial, true, true);
    EXPECT_TRUE(testsupport::wait_until([&] { return shown(component, "shutter") && shown(component, "dial-press"); }));
    testsupport::drain_events();
    EXPECT_FALSE(holder->composer().isElementEnabled(overlay)) << "no red flash while held";

    holder->showPressFeedback(dial, false, true);
    EXPECT_TRUE(testsupport::wait_until([&] { return holder->composer().isElementEnabled(overlay); }));
    EXPECT_TRUE(testsupport::wait_until([&] { return !holder->composer().isElementEnabled(overlay); }))
        << "the flash ends by itself";
}

TEST_F(DialFeedback, RotationPopsTheArrowOfItsDirection)
{
    const Coordinates dial{0, 0};
    holder->applyLayout(action(dial, {}), {});
    const auto *component = holder->defaultComponent(dial);
    holder->showRotationFeedback(dial, true, false);
    ASSERT_TRUE(testsupport::wait_until([&] { return shown(component, "arrow-ccw"); }));
    EXPECT_FALSE(shown(component, "arrow-cw"));
    EXPECT_FALSE(holder->composer().isElementEnabled(holder->alertOverlay(dial)));

    // A dial with a layout of its own (other than "$X0") gets no dial animation, only the flash.
    const Coordinates other{1, 0};
    holder->applyLayout(action(other, customLayout("own", {fbtest::item("arrow-cw", "rectangle", QRect(0, 0, 20, 20), false)})), {});
    holder->showRotationFeedback(other, false, true);
    holder->showTouchFeedback(other, QPoint(5, 5), false, false);
    EXPECT_TRUE(testsupport::wait_until([&] { return holder->composer().isElementEnabled(holder->alertOverlay(other)); }));
    EXPECT_FALSE(shown(holder->customComponent(other), "arrow-cw"));
    holder->clearDial(other, false);
}

TEST_F(DialFeedback, ElementUnderATouchPoint)
{
    const Coordinates dial{1, 0};
    holder->applyLayout(action(dial, {}), {});
    EXPECT_EQ(holder->elementAt(dial, QPoint(235 + 20, 15 + 10)), "title");
    EXPECT_EQ(holder->elementAt(dial, QPoint(15 + 20, 15 + 10)), "");
    EXPECT_EQ(holder->elementAt(Coordinates{7, 7}, QPoint(15 + 20, 15 + 10)), "");
}

TEST_F(DialFeedback, RoutesOutlineTheActiveCellOfEachColumn)
{
    auto enabled = [&](Coordinates c) { return holder->composer().isElementEnabled(holder->routeOutline(c)); };
    holder->syncRoutes({{Coordinates{0, 0}, Coordinates{0, 1}}, {Coordinates{1, 0}, Coordinates{1, 0}}});
    EXPECT_FALSE(enabled({0, 0}));
    EXPECT_TRUE(enabled({0, 1}));
    EXPECT_TRUE(enabled({1, 0}));
    EXPECT_FALSE(enabled({1, 1}));

    holder->moveRoute({0, 1}, {0, 0});
    EXPECT_TRUE(testsupport::wait_until([&] { return enabled({0, 0}); }));
    EXPECT_TRUE(testsupport::wait_until([&] { return !enabled({0, 1}); }));

    holder->syncRoutes({});
    for (Coordinates c : {Coordinates{0, 0}, Coordinates{0, 1}, Coordinates{1, 0}, Coordinates{1, 1}})
        EXPECT_FALSE(enabled(c));

    Feedbacks::Geometry plain;
    plain.columns = 2;
    plain.rows = 1;
    Feedbacks without(plain, adapter);
    EXPECT_EQ(without.routeOutline({0, 0}), 0U);
    without.syncRoutes({{Coordinates{0, 0}, Coordinates{0, 0}}});
    without.moveRoute({0, 0}, {1, 0});
}

TEST_F(DialFeedback, StillAndAnimatedBackgroundsExcludeEachOther)
{
    auto &composer = holder->composer();
    QImage picture(400, 200, QImage::Format_ARGB32);
    picture.fill(Qt::yellow);
    holder->setBackground(picture);
    EXPECT_TRUE(composer.isElementEnabled(holder->stripBackground()));

    holder->setAnimatedBackground(dir / "clip.gif");
    EXPECT_TRUE(composer.isElementEnabled(holder->animatedBackground()));
    EXPECT_FALSE(composer.isElementEnabled(holder->stripBackground()));

    holder->setBackground(QImage());
    EXPECT_FALSE(composer.isElementEnabled(holder->stripBackground()));
    EXPECT_FALSE(composer.isElementEnabled(holder->animatedBackground()));

    Feedbacks::Geometry plain;
    plain.columns = 1;
    plain.rows = 1;
    Feedbacks still(plain, adapter);
    still.setAnimatedBackground(dir / "clip.gif");
    EXPECT_FALSE(still.composer().isElementEnabled(still.animatedBackground()));
}

TEST_F(DialFeedback, DialImageFollowsTheActionsBackground)
{
    const Coordinates dial{0, 1};
    QImage picture(200, 100, QImage::Format_ARGB32);
    picture.fill(Qt::cyan);
    picture.save(QString::fromStdString((dir / "dial.png").string()));
    auto a = action(dial, {});
    a->background = (dir / "dial.png").string();
    holder->applyDialImage(a);
    EXPECT_TRUE(holder->composer().isElementEnabled(holder->dialImage(dial)));
    EXPECT_EQ(holder->composer().renderImage(Qt::black).pixelColor(115, 175), QColor(Qt::cyan));
    a->background.clear();
    holder->applyDialImage(a);
    EXPECT_FALSE(holder->composer().isElementEnabled(holder->dialImage(dial)));
    holder->applyDialImage(a);
    holder->clearDial(dial, false);
}
