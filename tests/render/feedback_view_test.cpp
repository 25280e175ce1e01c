// The view of the feedback composer: dirty rectangles, elements, ids and the render pass.
#include <gtest/gtest.h>

#include "feedback_test_support.h"
#include "render/feedback/feedback_composer.h"

using feedbacktest::val;
using E = FeedbackCodes;

namespace {

QRect dirtyAfter(const QSize &size, const std::array<int, 4> &grid, std::vector<QRect> rects)
{
    FeedbackLayoutView view(size, grid);
    for (const QRect &r : rects)
        view.invalidate(r);
    return view.dirtyRects().size() == 1 ? view.dirtyRects().front() : QRect();
}

} // namespace

TEST(FeedbackView, DirtyRectanglesMergeAndSnapToTheUpdateGrid)
{
    const struct {
        QSize size;
        std::array<int, 4> grid;
        std::vector<QRect> rects;
        QRect expected;
    } cases[] = {
        // overlapping rectangles merge into their bounding rectangle
        {{100, 100}, {0, 0, 0, 0}, {QRect(0, 0, 10, 10), QRect(5, 5, 10, 10)}, QRect(0, 0, 15, 15)},
        // (3, 3)-(10, 4) on a grid of 8 becomes (0, 0)-(15, 7)
        {{100, 100}, {8, 8, 8, 8}, {QRect(QPoint(3, 3), QPoint(10, 4))}, QRect(QPoint(0, 0), QPoint(15, 7))},
        // a snapped rectangle ending at 803 in an 800 wide view moves left by 4
        {{800, 100}, {8, 1, 8, 1}, {QRect(QPoint(792, 0), QPoint(795, 0))}, QRect(QPoint(792, 0), QPoint(799, 0))},
        {{800, 100}, {4, 1, 12, 1}, {QRect(QPoint(792, 0), QPoint(795, 0))}, QRect(QPoint(788, 0), QPoint(799, 0))},
        // without a grid rectangles are kept as they are, even outside the view
        {{100, 100}, {0, 0, 0, 0}, {QRect(90, 90, 30, 30)}, QRect(90, 90, 30, 30)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dirtyAfter(c.size, c.grid, c.rects), c.expected) << c.expected.x();

    FeedbackLayoutView view({100, 100}, {0, 0, 0, 0});
    view.invalidate(QRect(QPoint(5, 5), QPoint(4, 9))); // left above right: ignored
    EXPECT_TRUE(view.dirtyRects().empty());
    view.invalidate(QRect(0, 0, 5, 5));
    view.invalidate(QRect(50, 50, 5, 5));
    EXPECT_EQ(view.dirtyRects().size(), 2u);
}

TEST(FeedbackView, ElementIdsComeFromTheCounterAndReturnThroughThePool)
{
    CFeedbackComposer composer;
    EXPECT_EQ(composer.createLayoutView({0, 10}), E::eNonsense);
    EXPECT_EQ(composer.placeElement(1, "rectangle", QRect(0, 0, 5, 5), 0), E::eNonsense);
    EXPECT_EQ(composer.placeElement(1, "rectangle", QRect(0, 0, 5, 5), 1), E::eNoView);
    ASSERT_EQ(composer.createLayoutView({100, 20}), E::eSuccess);
    EXPECT_EQ(composer.allocateElementId(), 1u);
    EXPECT_EQ(composer.allocateElementId(), 2u);
    EXPECT_EQ(composer.allocateElementId(), 3u);
    ASSERT_EQ(composer.createLayoutView({100, 20}), E::eSuccess);
    EXPECT_EQ(composer.allocateElementId(), 1u);
}

TEST(FeedbackView, AddMoveAndReorderKeepElementsOfOneZOrderApart)
{
    FeedbackLayoutView view({100, 100}, {0, 0, 0, 0});
    EXPECT_EQ(view.addElement(1, "rectangle", QRect(0, 0, 10, 10), 10).second, E::eSuccess);
    // the id test comes before the overlap test
    EXPECT_EQ(view.addElement(1, "rectangle", QRect(50, 50, 10, 10), 10),
              std::make_pair(E::elementId_t(1), E::eExists));
    EXPECT_EQ(view.addElement(2, "rectangle", QRect(5, 5, 10, 10), 10),
              std::make_pair(E::elementId_t(1), E::eOverlap));
    EXPECT_EQ(view.addElement(2, "rectangle", QRect(5, 5, 10, 10), 11).second, E::eSuccess);
    EXPECT_EQ(view.addElement(3, "circle", QRect(80, 80, 5, 5), 10).second, E::eNonsense);
    EXPECT_EQ(view.addElement(3, "placcard", QRect(20, 0, 10, 10), 10).second, E::eSuccess);

    view.invalidateAll();
    view.renderPending();
    // moving onto a neighbour of the same z-order is refused and marks nothing dirty
    EXPECT_EQ(view.moveElement(3, QPoint(5, 0)), std::make_pair(E::elementId_t(1), E::eOverlap));
    EXPECT_TRUE(view.dirtyRects().empty());
    EXPECT_EQ(view.findElement(3)->element()->geometry(), QRect(20, 0, 10, 10));
    EXPECT_EQ(view.moveElement(3, QPoint(40, 0)).second, E::eSuccess);
    EXPECT_EQ(view.dirtyRects().size(), 2u);

    view.renderPending();
    EXPECT_EQ(view.reorderElement(2, 11).second, E::eSuccess);
    EXPECT_TRUE(view.dirtyRects().empty());
    EXPECT_EQ(view.reorderElement(2, 10), std::make_pair(E::elementId_t(1), E::eOverlap));
    EXPECT_EQ(view.reorderElement(9, 10).second, E::eNotFound);
}

TEST(FeedbackView, EnablingRemovingAndRefusedPropertiesMarkOnlyWhatChanged)
{
    FeedbackLayoutView view({100, 100}, {0, 0, 0, 0});
    view.addElement(1, "rectangle", QRect(0, 0, 10, 10), 1);
    view.renderPending();

    EXPECT_EQ(view.enableElement(1, true), E::eSuccess);
    EXPECT_TRUE(view.dirtyRects().empty());
    EXPECT_EQ(view.setElementProperty(1, 5, "no_such_key"), E::eMisused);
    EXPECT_TRUE(view.dirtyRects().empty());
    EXPECT_EQ(view.enableElement(1, false), E::eSuccess);
    EXPECT_EQ(view.dirtyRects().size(), 1u);
    EXPECT_EQ(view.isElementEnabled(1), std::make_pair(false, E::eSuccess));
    EXPECT_EQ(view.isElementEnabled(7), std::make_pair(false, E::eNotFound));

    view.renderPending();
    EXPECT_EQ(view.removeElement(1), E::eSuccess); // disabled: nothing to redraw
    EXPECT_TRUE(view.dirtyRects().empty());
    EXPECT_EQ(view.removeElement(1), E::eNotFound);
}

TEST(FeedbackView, RenderPassPaintsElementsIntoOneFramePerDirtyRectangle)
{
    FeedbackLayoutView view({40, 20}, {0, 0, 0, 0});
    view.addElement(1, "rectangle", QRect(0, 0, 10, 10), 1);
    ASSERT_EQ(view.setElementProperty(1, val("\"#ff0000\""), "background"), E::eSuccess);
    view.addElement(2, "rectangle", QRect(5, 5, 10, 10), 2);
    view.setElementProperty(2, val("\"#0000ff\""), "background");
    view.invalidate(QRect(30, 10, 5, 5)); // no element there: opaque black
    ASSERT_TRUE(view.renderPending());
    EXPECT_FALSE(view.renderPending());
    ASSERT_EQ(view.frameCount(), 2u);

    auto [first, image] = view.takeFrame();
    EXPECT_EQ(first, QPoint(0, 0));
    EXPECT_EQ(image.size(), QSize(15, 15));
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(7, 7), qRgb(0, 0, 255)); // higher z-order on top
    EXPECT_EQ(image.pixel(12, 2), qRgb(0, 0, 0));

    auto [second, empty] = view.takeFrame();
    EXPECT_EQ(second, QPoint(30, 10));
    EXPECT_EQ(empty.pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_TRUE(view.takeFrame().second.isNull());
}

TEST(FeedbackView, BackgroundBlurWidensThePaintedAreaButNotTheFrame)
{
    FeedbackLayoutView view({60, 20}, {0, 0, 0, 0});
    view.addElement(1, "rectangle", QRect(0, 0, 30, 20), 1);
    view.setElementProperty(1, val("\"#ffffff\""), "background");
    view.addElement(2, "rectangle", QRect(20, 0, 30, 20), 2);
    view.setElementProperty(2, val("8"), "background_blur_radius");
    view.renderPending();
    view.takeFrame();
    view.takeFrame();

    view.invalidate(QRect(40, 0, 5, 20));
    ASSERT_TRUE(view.renderPending());
    auto [at, frame] = view.takeFrame();
    EXPECT_EQ(at, QPoint(40, 0));
    EXPECT_EQ(frame.size(), QSize(5, 20));
    // The blurred white edge at x = 30 reaches a few pixels into the frame only because the
    // whole element was painted: its backdrop holds the white area left of the frame.
    const QImage whole = [&] {
        view.invalidate(QRect(20, 0, 30, 20));
        view.renderPending();
        return view.takeFrame().second;
    }();
    EXPECT_EQ(frame.pixel(0, 10), whole.pixel(20, 10));
    EXPECT_GT(qRed(whole.pixel(12, 10)), 0);   // x = 32: blur of the white edge
    EXPECT_LT(qRed(whole.pixel(12, 10)), 255);
}

TEST(FeedbackView, SnapshotRendersTheWholeViewOverTheFillColour)
{
    CFeedbackComposer composer;
    EXPECT_TRUE(composer.renderImage(Qt::black).isNull());
    EXPECT_TRUE(composer.takeFrame().second.isNull());
    composer.createLayoutView({20, 10});
    const auto id = composer.allocateElementId();
    ASSERT_EQ(composer.placeElement(id, "rectangle", QRect(0, 0, 5, 5), 1), E::eSuccess);
    composer.setElementProperty(id, val("\"#00ff00\""), "background");
    const QImage snapshot = composer.renderImage(QColor(Qt::blue));
    ASSERT_EQ(snapshot.size(), QSize(20, 10));
    EXPECT_EQ(snapshot.pixel(2, 2), qRgb(0, 255, 0));
    EXPECT_EQ(snapshot.pixel(10, 5), qRgb(0, 0, 255));
}
