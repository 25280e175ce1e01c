// The composer thread: states, scheduling, holds and frame delivery.
#include <gtest/gtest.h>

#include <memory>

#include "feedback_test_support.h"
#include "render/feedback/feedback_composer.h"

using feedbacktest::spin;
using feedbacktest::val;
using feedbacktest::waitUntil;
using E = FeedbackCodes;

namespace {

struct Running {
    std::unique_ptr<CFeedbackComposer> composer = std::make_unique<CFeedbackComposer>();
    int updates = 0;

    explicit Running(int interval = 0)
    {
        QObject::connect(composer.get(), &CFeedbackComposer::shouldUpdate, composer.get(),
                         [this]() { ++updates; });
        composer->startThread();
        composer->setFrameInterval(interval);
        composer->createLayoutView({100, 20});
        composer->resume();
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
    spin(60);
    EXPECT_EQ(r.updates, 0);
    EXPECT_EQ(r.composer->releaseViewHold(true), E::eSuccess);
    ASSERT_TRUE(waitUntil([&] { return r.updates > 0; }));
    EXPECT_EQ(r.frames().size(), 2u); // the merged elements and the separate rectangle
    // Releasing an unheld view reports it but still schedules pending work. After its last
    // frames the thread looks again within 100 ms by itself, so let that pass first.
    spin(150);
    r.composer->holdView();
    r.composer->invalidateView();
    r.composer->releaseViewHold(false);
    spin(50);
    EXPECT_EQ(r.updates, 1);
    EXPECT_EQ(r.composer->releaseViewHold(true), E::eNothingToDo);
    ASSERT_TRUE(waitUntil([&] { return r.updates > 1; }));
    const auto whole = r.frames();
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].second.size(), QSize(100, 20));
}

TEST(FeedbackThread, FrameIntervalCoalescesChangesIntoOnePass)
{
    Running r(40);
    spin(20); // let the thread settle after its resume, which woke it
    const auto id = r.composer->allocateElementId();
    r.composer->placeElement(id, "rectangle", QRect(0, 0, 10, 10), 1);
    r.composer->invalidateRect(QRect(50, 0, 10, 10));
    r.composer->invalidateRect(QRect(80, 0, 10, 10));
    ASSERT_TRUE(waitUntil([&] { return r.updates > 0; }));
    spin(20);
    EXPECT_EQ(r.updates, 1);
    EXPECT_EQ(r.frames().size(), 3u);
}

TEST(FeedbackThread, SuspendedComposerKeepsDirtyAreasForItsResume)
{
    Running r;
    r.composer->suspend();
    EXPECT_EQ(r.composer->state(), CFeedbackComposer::eSuspended);
    r.composer->invalidateRect(QRect(0, 0, 4, 4));
    spin(50);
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
    spin(30);
    EXPECT_TRUE(composer.takeFrame().second.isNull());
}

TEST(FeedbackThread, DestroyingARunningComposerStopsItsThread)
{
    auto r = std::make_unique<Running>();
    r->composer->placeElement(r->composer->allocateElementId(), "text", QRect(0, 0, 50, 20), 1);
    QThread *thread = r->composer.get();
    EXPECT_TRUE(thread->isRunning());
    r.reset(); // must return: the thread is woken and waited for
    SUCCEED();
}
