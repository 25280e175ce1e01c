// The animation engine and the element animations it drives.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimeLine>
#include <QTimer>

#include "feedback_test_support.h"
#include "render/feedback/animation.h"
#include "render/feedback/layout_view.h"

using feedbacktest::val;
using feedbacktest::waitUntil;
using E = FeedbackCodes;

namespace {

// An element whose animated values and signals are recorded.
struct Animated {
    FeedbackLayoutView view{{100, 100}, {0, 0, 0, 0}};
    std::shared_ptr<FeedbackViewElement> element;
    std::vector<double> opacities;
    std::vector<double> scales;
    std::vector<QPoint> points;
    int started = 0;
    std::vector<bool> completed;

    Animated()
    {
        view.addElement(1, "rectangle", QRect(10, 10, 20, 20), 1);
        element = view.findElement(1);
        CElementImp *imp = element->element();
        QObject::connect(imp, &CElementImp::innerInvalidated, [this, imp](bool) {
            opacities.push_back(imp->opacity());
            scales.push_back(imp->scale());
            points.push_back(imp->animatedTranslate());
        });
        QObject::connect(element.get(), &FeedbackViewElement::animationStarted,
                         [this](quint64, QString) { ++started; });
        QObject::connect(element.get(), &FeedbackViewElement::animationCompleted,
                         [this](bool finished, quint64, QString) { completed.push_back(finished); });
    }
    E::error_t animate(const char *json) { return view.setElementProperty(1, val(json), "animate"); }
    bool done(int timeoutMs = 3000)
    {
        return waitUntil([&] { return !completed.empty() && !element->currentAnimation(); }, timeoutMs);
    }
    CElementImp *imp() { return element->element(); }
};

// Runs the event loop until a timer started now with the interval has fired twice: a timeline of
// that interval that was still running ticks before it, so its absence is then settled.
void waitTwoTicks(int intervalMs)
{
    int ticks = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(intervalMs);
    ASSERT_TRUE(waitUntil([&] { return ticks >= 2; }));
}

} // namespace

TEST(FeedbackAnimationEngine, WritesFromStartToEndAndReportsOnce)
{
    QObject target;
    target.setProperty("v", 0.5);
    std::vector<double> values;
    int ends = 0, starts = 0;
    CAnimation animation("a", 250, QEasingCurve(QEasingCurve::Linear));
    animation.startWith<double>(
        0.0, 1.0, [&](const double &v) { values.push_back(v); },
        [&](const QString &name, bool finished) {
            EXPECT_EQ(name, "a");
            EXPECT_TRUE(finished);
            ++ends;
        },
        [&](const QString &) { ++starts; });
    ASSERT_TRUE(waitUntil([&] { return ends > 0; }));
    waitTwoTicks(20);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
    ASSERT_GE(values.size(), 3u);
    EXPECT_EQ(values.front(), 0.0);
    EXPECT_EQ(values.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
}

TEST(FeedbackAnimationEngine, PauseCancelsAndDestructionIsSilent)
{
    std::vector<bool> ends;
    auto animation = std::make_unique<CAnimation>("p", 1000, QEasingCurve());
    int writes = 0;
    animation->startWith<double>(0.0, 1.0, [&](const double &) { ++writes; },
                                 [&](const QString &, bool finished) { ends.push_back(finished); },
                                 [](const QString &) {});
    ASSERT_TRUE(waitUntil([&] { return writes >= 3; }));
    animation->timeline()->setPaused(true);
    ASSERT_EQ(ends, std::vector<bool>{false}); // before the pause call returned
    const int after = writes;
    waitTwoTicks(20);
    EXPECT_EQ(writes, after);

    // A second start replaces the first callbacks; destroying a running animation calls none.
    int first = 0, second = 0;
    auto again = std::make_unique<CAnimation>("q", 1000, QEasingCurve());
    again->startWith<double>(0, 1, [](const double &) {}, [&](const QString &, bool) { ++first; },
                             [](const QString &) {});
    again->startWith<double>(0, 1, [](const double &) {}, [&](const QString &, bool) { ++second; },
                             [](const QString &) {});
    again.reset();
    waitTwoTicks(20);
    EXPECT_EQ(first + second, 0);

    CAnimation defaulted("d", 0, QEasingCurve());
    EXPECT_EQ(defaulted.timeline()->duration(), 1000);

    QPointF written;
    CAnimation point("pt", 1000, QEasingCurve(QEasingCurve::Linear));
    point.startWith<QPointF>(QPointF(0, 0), QPointF(10, -4), [&](const QPointF &p) { written = p; },
                             [](const QString &, bool) {}, [](const QString &) {});
    point.timeline()->setCurrentTime(250);
    EXPECT_EQ(written, QPointF(2.5, -1));
}

TEST(FeedbackElementAnimations, FadeInRisesToThePeakAndEndsAtFullOpacity)
{
    Animated a;
    a.view.setElementProperty(1, val("0.3"), "opacity");
    ASSERT_EQ(a.animate(R"({"key": "fade-in", "peak": 0.5})"), E::eSuccess);
    EXPECT_EQ(a.element->currentAnimation()->timeline()->duration(), 250);
    EXPECT_EQ(a.element->currentAnimation()->timeline()->updateInterval(), 20);
    ASSERT_TRUE(a.done());
    EXPECT_EQ(a.opacities.front(), 0.0);
    EXPECT_LE(*std::max_element(a.opacities.begin(), a.opacities.end() - 1), 0.5 + 1e-9);
    EXPECT_EQ(a.imp()->opacity(), 1.0);
    EXPECT_EQ(a.started, 1);
    EXPECT_EQ(a.completed, std::vector<bool>{true});
}

TEST(FeedbackElementAnimations, FadeOutFlashAndPopupHideTheElement)
{
    for (const char *kind : {"\"fade-out\"", "\"flash\"", "\"popup\""}) {
        Animated a;
        QElapsedTimer timer;
        timer.start();
        ASSERT_EQ(a.animate(kind), E::eSuccess) << kind;
        if (std::string(kind) == "\"popup\"") {
            a.element->currentAnimation()->timeline()->setCurrentTime(140);
            EXPECT_EQ(a.imp()->opacity(), 1.0); // held for the first 150 ms
        }
        ASSERT_TRUE(a.done()) << kind;
        EXPECT_FALSE(a.imp()->isEnabled()) << kind;
        EXPECT_EQ(a.started, 1) << kind;
        EXPECT_EQ(a.completed, std::vector<bool>{true}) << kind;
        if (std::string(kind) == "\"flash\"") {
            EXPECT_GE(timer.elapsed(), 300); // two phases of 165 ms
        }
    }
    Animated a;
    a.animate("\"fade-out\"");
    ASSERT_TRUE(a.done());
    a.completed.clear();
    a.animate("\"fade-in\"");
    ASSERT_TRUE(a.done());
    EXPECT_TRUE(a.imp()->isEnabled());
}

TEST(FeedbackElementAnimations, PressScalesAndLeavesTheEnabledFlagAlone)
{
    Animated a;
    a.imp()->setEnabled(false);
    ASSERT_EQ(a.animate("\"press\""), E::eSuccess);
    ASSERT_TRUE(a.done());
    EXPECT_NEAR(*std::min_element(a.scales.begin(), a.scales.end()), 0.8, 0.05);
    EXPECT_EQ(a.imp()->scale(), 1.0);
    EXPECT_FALSE(a.imp()->isEnabled());
    EXPECT_EQ(a.completed, std::vector<bool>{true});
}

TEST(FeedbackElementAnimations, ScrollMovesInWholePixelsAndHidesAtTheEnd)
{
    Animated a;
    EXPECT_EQ(a.animate("\"scroll\""), E::eMisused);
    ASSERT_EQ(a.animate(R"({"key": "scroll", "pt0": [0, 0], "pt1": [-200, 0], "duration": 0.3})"),
              E::eSuccess);
    EXPECT_EQ(a.element->currentAnimation()->timeline()->updateInterval(), 50);
    ASSERT_TRUE(a.done());
    EXPECT_EQ(a.imp()->animatedTranslate(), QPoint(-200, 0));
    EXPECT_FALSE(a.imp()->isEnabled());
    ASSERT_EQ(a.animate(R"({"key": "scroll", "pt1": [1, 2, 3], "duration": 0.05})"), E::eSuccess);
    ASSERT_TRUE(waitUntil([&] { return a.completed.size() == 2; }));
    EXPECT_EQ(a.imp()->animatedTranslate(), QPoint(0, 0)); // a three-number point counts as (0, 0)
}

TEST(FeedbackElementAnimations, NewRequestsStopsAndOtherKeysEndTheRunningAnimation)
{
    {
        Animated a;
        a.animate("\"fade-in\"");
        ASSERT_TRUE(waitUntil([&] { return a.opacities.size() >= 2; })); // under way
        EXPECT_EQ(a.animate(R"({"stop": true, "key": "fade-in"})"), E::eSuccess);
        EXPECT_EQ(a.completed, std::vector<bool>{true});
        EXPECT_EQ(a.imp()->opacity(), 1.0);
        EXPECT_EQ(a.element->currentAnimation(), nullptr);
    }
    {
        Animated a;
        a.animate("\"flash\"");
        ASSERT_TRUE(waitUntil([&] { return a.opacities.size() >= 2; }));
        EXPECT_EQ(a.animate("\"Fade-in\""), E::eMisused); // refused, but the flash has ended
        EXPECT_EQ(a.completed, std::vector<bool>{false});
        EXPECT_FALSE(a.imp()->isEnabled());
    }
    {
        Animated a;
        a.animate("\"flash\"");
        const CAnimation *rising = a.element->currentAnimation();
        ASSERT_TRUE(waitUntil([&] { return a.element->currentAnimation() != rising; }));
        a.animate("\"press\""); // the flash in its second phase completes at once
        EXPECT_EQ(a.completed, std::vector<bool>{true});
        EXPECT_FALSE(a.imp()->isEnabled());
        ASSERT_TRUE(waitUntil([&] { return a.completed.size() == 2; }));
        EXPECT_FALSE(a.imp()->isEnabled());
    }
    {
        Animated a;
        a.animate("\"fade-out\"");
        ASSERT_TRUE(waitUntil([&] { return a.opacities.size() >= 2; }));
        a.view.setElementProperty(1, val("\"#ff0000\""), "background");
        EXPECT_EQ(a.completed, std::vector<bool>{true});
        EXPECT_EQ(a.element->currentAnimation(), nullptr);
    }
    {
        Animated a;
        a.animate(R"({"key": "fade-in", "duration": 0.0004})");
        EXPECT_EQ(a.element->currentAnimation()->timeline()->duration(), 1000);
        a.element->endAnimation();
    }
}
