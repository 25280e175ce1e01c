// The feedback holders: strip geometry, parts sent on to the device at the frame pace, the copy of
// the strip and its throttled announcement, and the frame interval chosen per unit.
#include <gtest/gtest.h>

#include "support/test_support.h"

#include <QTimer>

#include "core/engine/viewmodels/feedback_holder.h"
#include "core/engine/viewmodels/feedback_holder_ribbon.h"
#include "core/engine/viewmodels/feedback_holder_units.h"
#include "viewmodel_feedback_support.h"

using fbtest::StripAdapter;
using tcv::Feedbacks;

namespace {

QImage filled(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

class FeedbackHolder : public ::testing::Test {
protected:
    void SetUp() override { fbtest::preloadBuiltinLayouts(); }
    void TearDown() override { tcv::setFeedbackUnitInfoQuery({}); }
};

} // namespace

TEST(FeedbackHolderGeometry, StripSizeCellsAndAnnouncedArea)
{
    struct Case {
        int left, top, right, bottom, spacingX, spacingY;
        QSize strip;
        QPoint firstCell, secondCell;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, QSize(800, 100), QPoint(0, 0), QPoint(200, 0)},
        {15, 15, 15, 15, 20, 10, QSize(890, 130), QPoint(15, 15), QPoint(235, 15)},
    };
    for (const Case &c : cases) {
        Feedbacks::Geometry g = fbtest::dial_row(4);
        g.marginLeft = c.left, g.marginTop = c.top, g.marginRight = c.right, g.marginBottom = c.bottom;
        g.spacingX = c.spacingX, g.spacingY = c.spacingY;
        auto adapter = std::make_shared<StripAdapter>();
        Feedbacks holder(g, adapter);
        EXPECT_EQ(g.stripSize(), c.strip);
        EXPECT_EQ(g.cellTopLeft(0, 0), c.firstCell);
        EXPECT_EQ(g.cellTopLeft(1, 0), c.secondCell);
        ASSERT_EQ(adapter->areas.size(), 1U);
        EXPECT_EQ(adapter->areas[0].first, 2);
        EXPECT_EQ(adapter->areas[0].second, QRect(QPoint(0, 0), c.strip));
        QMutexLocker locker(&holder.backingStoreLock());
        EXPECT_EQ(holder.backingStore().size(), c.strip);
        EXPECT_EQ(holder.backingStore().pixelColor(0, 0), QColor(Qt::black));
    }
}

TEST_F(FeedbackHolder, PartsReachTheDeviceOnlyAfterTheLatencyPauseAndFillTheCopy)
{
    auto adapter = std::make_shared<StripAdapter>();
    Feedbacks holder(fbtest::dial_row(4), adapter);
    int updated = 0;
    QObject::connect(&holder, &Feedbacks::feedbackUpdated, [&] { ++updated; });
    int stored = 0;
    QObject::connect(&holder, &Feedbacks::backingStoreUpdated, [&] { ++stored; });

    holder.composer().suspend();
    holder.setBackground(filled(QSize(800, 100), QColor(255, 0, 0)));
    testsupport::drain_events();
    EXPECT_TRUE(adapter->parts.empty()) << "a paused composer sends nothing";

    holder.latencyTimer()->start();
    ASSERT_TRUE(testsupport::wait_until([&] { return !adapter->parts.empty(); }));
    ASSERT_TRUE(testsupport::wait_until([&] { return stored > 0; }));
    QRegion covered;
    for (const auto &part : adapter->parts) {
        EXPECT_EQ(part.kind, 2);
        covered += QRect(part.point, part.image.size());
    }
    EXPECT_TRUE(covered.contains(QRect(0, 0, 800, 100)));
    EXPECT_GE(updated, 1);
    QMutexLocker locker(&holder.backingStoreLock());
    EXPECT_EQ(holder.backingStore().pixelColor(400, 50), QColor(255, 0, 0));
}

TEST_F(FeedbackHolder, OneCopyAnnouncementPerBurst)
{
    Feedbacks holder(fbtest::dial_row(4), std::make_shared<StripAdapter>());
    int stored = 0;
    QObject::connect(&holder, &Feedbacks::backingStoreUpdated, [&] { ++stored; });
    for (int i = 0; i < 10; ++i)
        emit holder.feedbackUpdated();
    ASSERT_TRUE(testsupport::wait_until([&] { return stored > 0; }));
    testsupport::drain_events();
    EXPECT_EQ(stored, 1);
}

TEST_F(FeedbackHolder, SeveralPartsDrawnInOneUpdate)
{
    auto adapter = std::make_shared<StripAdapter>();
    Feedbacks holder(fbtest::dial_row(4), adapter);
    // Render with the GUI thread kept away, so parts pile up in the composer.
    holder.composer().setFrameInterval(0);
    holder.composer().resume();
    holder.setBackground(filled(QSize(800, 100), QColor(0, 0, 255)));
    ASSERT_TRUE(holder.composer().syncWithRenderThread());
    int updated = 0;
    QObject::connect(&holder, &Feedbacks::feedbackUpdated, [&] { ++updated; });
    holder.onShouldUpdate();
    EXPECT_EQ(updated, 1);
    EXPECT_FALSE(adapter->parts.empty());
    const std::size_t sent = adapter->parts.size();
    holder.onShouldUpdate(); // nothing left: still announced, nothing sent
    EXPECT_EQ(updated, 2);
    EXPECT_EQ(adapter->parts.size(), sent);
}

TEST_F(FeedbackHolder, FrameIntervalPerUnit)
{
    struct Case {
        bool animated;
        bool known;
        std::string parent;
        int strip;
        int bar;
    };
    const Case cases[] = {
        {false, false, "", 0, 50},
        {false, true, "", 0, 50},
        {false, true, "@(256)[dock]", 100, 100},
        {true, true, "@(256)[dock]", 50, 100},
        {true, false, "", 50, 50},
    };
    for (const Case &c : cases) {
        tcv::setFeedbackUnitInfoQuery([c](const std::string &) {
            tcv::hw::device unit;
            if (c.known) {
                unit.kind = tcv::hw::KIND_HID;
                if (!c.parent.empty())
                    tcv::hw::setIdentifierText(unit.identifiers, tcv::hw::ID_PARENT, c.parent);
            }
            return unit;
        });
        Feedbacks::Geometry g = fbtest::dial_row(4);
        g.animatedBackground = c.animated;
        auto adapter = std::make_shared<StripAdapter>();
        Feedbacks strip(g, adapter);
        strip.onLatencyExpired();
        EXPECT_EQ(strip.composer().frameInterval(), c.strip) << c.animated << c.parent;
        EXPECT_EQ(strip.composer().state(), CFeedbackComposer::eRunning);

        tcv::Ribbon bar(QSize(248, 58), adapter);
        bar.onLatencyExpired();
        EXPECT_EQ(bar.composer().frameInterval(), c.bar) << c.parent;
    }
}

TEST_F(FeedbackHolder, RibbonKeepsPartsToItselfAndTakesNoBuiltinLayout)
{
    auto adapter = std::make_shared<StripAdapter>();
    tcv::Ribbon bar(QSize(248, 58), adapter);
    EXPECT_TRUE(adapter->areas.empty());
    int stored = 0;
    QObject::connect(&bar, &tcv::Ribbon::backingStoreUpdated, [&] { ++stored; });
    bar.onLatencyExpired();
    bar.setBackground(filled(QSize(248, 58), QColor(0, 200, 0)));
    ASSERT_TRUE(testsupport::wait_until([&] {
        QMutexLocker locker(&bar.backingStoreLock());
        return bar.backingStore().pixelColor(100, 30) == QColor(0, 200, 0);
    }));
    EXPECT_TRUE(testsupport::wait_until([&] { return stored > 0; }));
    EXPECT_TRUE(adapter->parts.empty());

    auto action = std::make_shared<fbtest::DialAction>(tcv::Coordinates{0, 0});
    action->layout = QVariantMap{{"id", "bar"},
                                 {"items", QVariantList{fbtest::item("title", "text", QRect(0, 0, 248, 58))}}};
    bar.applyLayout(action, "/first");
    ASSERT_TRUE(bar.component().has_value());
    EXPECT_EQ(bar.component()->first.size(), 36U);
    EXPECT_TRUE(CFeedbackComposer::isLayoutLoaded(bar.component()->first));
    const std::string name = bar.component()->first;
    bar.composer().hideLayoutComponent(bar.component()->second, true);

    action->layout = QStringLiteral("$X0");
    bar.applyLayout(action, "/second");
    ASSERT_TRUE(bar.component().has_value());
    EXPECT_EQ(bar.component()->first, name);
    EXPECT_EQ(bar.component()->second.path, std::filesystem::path("/second"));
    EXPECT_FALSE(bar.component()->second.hidden);
}
