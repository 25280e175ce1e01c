// The composer thread: states, scheduling, holds and frame delivery.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QPainter>

#include "feedback_test_support.h"
#include "render/feedback/feedback_composer.h"

using feedbacktest::val;
using feedbacktest::waitUntil;
using E = FeedbackCodes;

namespace {

struct Running {
    std::unique_ptr<CFeedbackComposer> composer = std::make_unique<CFeedbackComposer>();
    int updates = 0;

    explicit Running(int interval = 0, const QSize &size = {100, 20})
    {
        QObject::connect(composer.get(), &CFeedbackComposer::shouldUpdate, composer.get(),
                         [this]() { ++updates; });
        composer->startThread();
        composer->setFrameInterval(interval);
        composer->createLayoutView(size);
        composer->resume();
    }
    // Returns once the render thread has had its look at every change made so far and the
    // updates it announced have arrived: the marker after which nothing more is coming.
    void settle()
    {
        ASSERT_TRUE(composer->syncWithRenderThread());
        QCoreApplication::sendPostedEvents();
    }
    std::vector<std::pair<QPoint, QImage>> frames()
    {
        std::vector<std::pair<QPoint, QImage>> all;
        for (auto frame = composer->takeFrame(); !frame.second.isNull();
             frame = composer->takeFrame())
            all.push_back(frame);
        return all;
    }
};

} // namespace

TEST(FeedbackThread, RendersPlacedElementsAndSignalsOnTheOwnersThread)
{
    Running r;
    EXPECT_EQ(r.composer->state(), CFeedbackComposer::eRunning);
    const auto id = r.composer->allocateElementId();
    ASSERT_EQ(r.composer->placeElement(id, "rectangle", QRect(10, 0, 20, 20), 1), E::eSuccess);
    ASSERT_TRUE(waitUntil([&] { return r.updates > 0; }));
    const auto frames = r.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].first, QPoint(10, 0));
    EXPECT_EQ(frames[0].second.size(), QSize(20, 20));

    r.composer->setElementProperty(id, val("\"#ff0000\""), "background");
    ASSERT_TRUE(waitUntil([&] { return r.updates > 1; }));
    const auto again = r.frames();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].second.pixel(5, 5), qRgb(255, 0, 0));
}

TEST(FeedbackThread, HeldViewRendersNothingUntilTheHoldIsReleased)
{
    Running r;
    r.composer->holdView();
    const auto a = r.composer->allocateElementId();
    const auto b = r.composer->allocateElementId();
    r.composer->placeElement(a, "rectangle", QRect(0, 0, 10, 10), 1);
    r.composer->placeElement(b, "rectangle", QRect(5, 5, 10, 10), 2);
    r.composer->invalidateRect(QRect(60, 0, 5, 5));
    r.settle();
    EXPECT_EQ(r.updates, 0);
    EXPECT_EQ(r.composer->releaseViewHold(true), E::eSuccess);
    ASSERT_TRUE(waitUntil([&] { return r.updates > 0; }));
    EXPECT_EQ(r.frames().size(), 2u); // the merged elements and the separate rectangle
    // A release without scheduling leaves the work: a second hold keeps the marker pass from
    // rendering it, so any frame before the marker came from that release. The first marker
    // ends the look the thread takes by itself after its last frames.
    r.settle();
    r.composer->holdView();
    r.composer->invalidateView();
    r.composer->releaseViewHold(false);
    r.composer->holdView();
    r.settle();
    EXPECT_EQ(r.updates, 1);
    EXPECT_EQ(r.composer->releaseViewHold(false), E::eSuccess);
    // Releasing an unheld view reports it but still schedules pending work.
    EXPECT_EQ(r.composer->releaseViewHold(true), E::eNothingToDo);
    ASSERT_TRUE(waitUntil([&] { return r.updates > 1; }));
    const auto whole = r.frames();
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].second.size(), QSize(100, 20));
}

TEST(FeedbackThread, FrameIntervalCoalescesChangesIntoOnePass)
{
    Running r(40);
    r.settle(); // the pass its resume started is over
    const auto id = r.composer->allocateElementId();
    r.composer->placeElement(id, "rectangle", QRect(0, 0, 10, 10), 1);
    r.composer->invalidateRect(QRect(50, 0, 10, 10));
    r.composer->invalidateRect(QRect(80, 0, 10, 10));
    ASSERT_TRUE(waitUntil([&] { return r.updates > 0; }));
    r.settle();
    EXPECT_EQ(r.updates, 1);
    EXPECT_EQ(r.frames().size(), 3u);
}

TEST(FeedbackThread, SuspendedComposerKeepsDirtyAreasForItsResume)
{
    Running r;
    r.composer->suspend();
    EXPECT_EQ(r.composer->state(), CFeedbackComposer::eSuspended);
    r.composer->invalidateRect(QRect(0, 0, 4, 4));
    r.settle();
    EXPECT_EQ(r.updates, 0);
    r.composer->resume();
    ASSERT_TRUE(waitUntil([&] { return r.updates > 0; }));
    EXPECT_EQ(r.frames().size(), 1u);
}

TEST(FeedbackThread, ResumeWithoutAViewFallsBackToSuspended)
{
    CFeedbackComposer composer;
    composer.startThread();
    composer.resume();
    ASSERT_TRUE(waitUntil([&] { return composer.state() == CFeedbackComposer::eSuspended; }));
    composer.createLayoutView({10, 10});
    composer.invalidateView();
    ASSERT_TRUE(composer.syncWithRenderThread());
    EXPECT_TRUE(composer.takeFrame().second.isNull());
}

TEST(FeedbackThread, DestroyingARunningComposerStopsItsThread)
{
    auto r = std::make_unique<Running>();
    r->composer->placeElement(r->composer->allocateElementId(), "text", QRect(0, 0, 50, 20), 1);
    QThread *thread = r->composer.get();
    EXPECT_TRUE(thread->isRunning());
    bool finished = false;
    QObject::connect(thread, &QThread::finished, thread, [&] { finished = true; }, Qt::DirectConnection);
    r.reset(); // must return: the thread is woken and waited for
    EXPECT_TRUE(finished);
}

TEST(FeedbackThread, ImageEffectsRenderOnTheRenderThread)
{
    Running r(0, {120, 40});
    const auto ground = r.composer->allocateElementId();
    r.composer->placeElement(ground, "rectangle", QRect(0, 0, 120, 40), 1);
    r.composer->setElementProperty(ground, val("\"#ffffff\""), "background");
    // Three black 10 x 10 squares, centred in their 40 x 40 cells at (15, 15)..(24, 24).
    QImage shape(10, 10, QImage::Format_ARGB32);
    shape.fill(Qt::black);
    const char *pipelines[] = {
        R"({"effects": {"s": {"effect": "drop", "options": {"offset": [4, 4], "radius": 4}}},
            "pipeline": ["s"]})",
        R"({"effects": {"g": {"effect": "glow", "options": {"color": "#ff0000", "radius": 4,
            "strength": 2}}}, "pipeline": ["g", null]})",
        R"({"effects": {"b": {"effect": "blur", "options": {"radius": 4}}}, "pipeline": ["b"]})"};
    for (int i = 0; i < 3; ++i) {
        const auto id = r.composer->allocateElementId();
        r.composer->placeElement(id, "pixmap", QRect(40 * i, 0, 40, 40), 2);
        r.composer->setElementProperty(id, val("\"center\""), "mode");
        r.composer->setElementProperty(id, val(pipelines[i]), "Kivro");
        r.composer->setElementValue(id, QVariant::fromValue(shape));
    }
    r.settle();
    QImage view(120, 40, QImage::Format_RGB32);
    view.fill(Qt::magenta);
    QPainter painter(&view);
    for (const auto &[point, image] : r.frames())
        painter.drawImage(point, image);
    painter.end();

    const QColor white(Qt::white);
    // The shadow darkens the side it is moved to and leaves the other side alone.
    EXPECT_LT(view.pixelColor(27, 27).lightness(), 200);
    EXPECT_EQ(view.pixelColor(12, 12), white);
    // The glow colours a ring around its square; the square itself stays black.
    for (const QPoint p : {QPoint(53, 20), QPoint(66, 20), QPoint(60, 13), QPoint(60, 26)}) {
        const QColor c = view.pixelColor(p);
        EXPECT_EQ(c.red(), 255) << p.x() << "," << p.y();
        EXPECT_LT(c.green(), 230) << p.x() << "," << p.y();
        EXPECT_EQ(c.green(), c.blue()) << p.x() << "," << p.y();
    }
    EXPECT_EQ(view.pixelColor(60, 20), QColor(Qt::black));
    EXPECT_EQ(view.pixelColor(42, 2), white);
    // The blur spreads the square's edge both ways.
    EXPECT_LT(view.pixelColor(94, 20).lightness(), 240);
    EXPECT_GT(view.pixelColor(95, 20).lightness(), 20);
    EXPECT_EQ(view.pixelColor(100, 20), QColor(Qt::black));
    EXPECT_EQ(view.pixelColor(90, 20), white);
}

TEST(FeedbackThread, RenderThreadNeverSeesHalfAMove)
{
    // An animation moves the element on the owner's thread while the render thread reads it.
    CElementImp element(QRect(0, 0, 10, 10));
    std::atomic<bool> done{false};
    std::atomic<long> moves{0};
    std::thread writer([&] {
        for (long i = 0; !done.load(std::memory_order_relaxed); ++i) {
            element.setAnimatedTranslate(i % 2 ? QPoint(-7, -7) : QPoint(1000, 1000));
            moves.store(i + 1, std::memory_order_relaxed);
        }
    });
    // Reads overlap many moves, however the two threads are scheduled.
    while (moves.load() == 0)
        std::this_thread::yield();
    const long first = moves.load();
    long reads = 0, torn = 0;
    while (reads < 200000 || moves.load(std::memory_order_relaxed) < first + 100000) {
        const QPointF p = element.translation();
        torn += p.x() != p.y() ? 1 : 0;
        ++reads;
    }
    done = true;
    writer.join();
    EXPECT_EQ(torn, 0);
}
