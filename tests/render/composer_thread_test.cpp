// The keys composer's thread: its start, the decoding and playing of animated key images, the
// expiry of feedback images and the `animate` deliveries an owner reacts to.

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "keys_test_support.h"
#include "render/keys/keys_composer.h"
#include "support/test_support.h"

using namespace keystest;
using namespace KeysComposer;

namespace {

// The names of this process's threads.
std::vector<std::string> thread_names()
{
    std::vector<std::string> names;
    for (const auto &task : fs::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        names.push_back(name);
    }
    return names;
}

long count_prefixed(const std::string &prefix)
{
    const auto names = thread_names();
    return std::count_if(names.begin(), names.end(), [&](const std::string &n) { return n.rfind(prefix, 0) == 0; });
}

// An owner as the key grid is one: it records deliveries, renders the keys named and asks the
// thread to go on.
class Owner : public QObject {
public:
    explicit Owner(CKeysComposer &composer, bool goOn = true) : m_composer(composer)
    {
        connect(&composer, &CKeysComposer::animate, this,
                [this, goOn](std::vector<AnimateIdentity> keys) {
                    deliveries.push_back(keys);
                    for (const auto &k : keys)
                        frames.push_back(m_composer.render(k.key, 0).identity.frame);
                    if (goOn)
                        m_composer.requestProcessing();
                },
                Qt::QueuedConnection);
    }
    std::vector<std::vector<AnimateIdentity>> deliveries;
    std::vector<int> frames;

private:
    CKeysComposer &m_composer;
};

} // namespace

TEST(ComposerThread, RunsUnderItsNamesOnlyWhenThreaded)
{
    const long before = count_prefixed("CKeysComposer_");
    {
        CKeysComposer plain;
        plain.configure(config(72));
        EXPECT_FALSE(plain.isRunning());
        EXPECT_EQ(count_prefixed("CKeysComposer_"), before);

        CKeysComposer threaded;
        threaded.configure(config(72, Threaded));
        EXPECT_TRUE(threaded.isRunning());
        EXPECT_EQ(threaded.threadState() & CKeysComposer::Starting, 0U);
        const auto names = thread_names();
        EXPECT_NE(std::find(names.begin(), names.end(), "CKeysComposer"), names.end());
        // Workers name themselves as they start.
        const long workers = std::clamp<long>(std::thread::hardware_concurrency(), 1, 8);
        EXPECT_TRUE(wait_until([&] { return count_prefixed("CKeysComposer_") - before == workers; }));

        // A second configure keeps the one thread and pool.
        threaded.configure(config(72, Threaded));
        EXPECT_EQ(count_prefixed("CKeysComposer_") - before, workers);
        threaded.configure(config(72));
        EXPECT_TRUE(threaded.isRunning());
    }
    EXPECT_EQ(count_prefixed("CKeysComposer_"), before);
}

TEST(ComposerThread, WithoutWorkNothingIsDelivered)
{
    testsupport::TempDir dir;
    write_png(dir / "red.png", QSize(72, 72), Qt::red);
    CKeysComposer composer;
    Owner owner(composer);
    composer.configure(config(72, Threaded | LazyImages));
    auto action = make_action({{(dir / "red").string()}});
    composer.assign(0, action, -1);
    composer.assign(1, action, -1);
    composer.requestProcessing();

    // The marker: a feedback image on another key that expires at once; its delivery comes from
    // the same pass or a later one, so the still key has had its chance by then.
    QImage feedback(72, 72, QImage::Format_ARGB32);
    feedback.fill(Qt::blue);
    ASSERT_TRUE(composer.setKeyImage(1, feedback, 1));
    composer.requestProcessing();
    ASSERT_TRUE(wait_until([&] { return !owner.deliveries.empty(); }));
    testsupport::drain_events();
    EXPECT_EQ(owner.deliveries, (std::vector<std::vector<AnimateIdentity>>{std::vector<AnimateIdentity>{{1, true}}}));
}

TEST(ComposerThread, AnimatedKeysDecodeThenPlay)
{
    testsupport::TempDir dir;
    write_gif(dir / "anim.gif", QSize(8, 8), {Qt::red, Qt::green, Qt::blue}, {3, 3, 3}, 0);
    CKeysComposer composer;
    Owner owner(composer);
    composer.configure(config(72, Threaded | LazyImages));
    auto action = make_action({{(dir / "anim").string()}});
    composer.assign(2, action, -1);

    const KeyImage first = composer.render(2, 0);
    EXPECT_EQ(first.identity.frame, 0);
    EXPECT_EQ(pixel(first.render(first.identity), 36, 36), QColor(Qt::red));

    composer.requestProcessing();
    ASSERT_TRUE(wait_until([&] { return owner.frames.size() >= 5; }));
    // First the end of decoding (content changed), then one frame at a time.
    EXPECT_EQ(owner.deliveries.front(), (std::vector<AnimateIdentity>{{2, true}}));
    for (std::size_t i = 1; i < owner.deliveries.size(); ++i)
        EXPECT_EQ(owner.deliveries[i], (std::vector<AnimateIdentity>{{2, false}})) << i;
    EXPECT_EQ(std::vector<int>(owner.frames.begin(), owner.frames.begin() + 5), (std::vector<int>{0, 1, 2, 0, 1}));

    // The provider paints the frame its identity names.
    KeyImage shown = composer.render(2, 0);
    shown.identity.frame = 2;
    EXPECT_EQ(pixel(shown.render(shown.identity), 36, 36), QColor(Qt::blue));
    // Mask bit 1 shows the first frame whatever frame is on.
    EXPECT_EQ(pixel(composer.render(2, 0b11).image, 36, 36), QColor(Qt::red));
}

TEST(ComposerThread, ExpiredFeedbackImagesAreDelivered)
{
    testsupport::TempDir dir;
    write_png(dir / "red.png", QSize(72, 72), Qt::red);
    CKeysComposer composer;
    Owner owner(composer, false);
    composer.configure(config(72, Threaded | LazyImages));
    auto action = make_action({{(dir / "red").string()}});
    composer.assign(1, action, -1);
    QImage feedback(72, 72, QImage::Format_ARGB32);
    feedback.fill(Qt::blue);

    ASSERT_TRUE(composer.setKeyImage(1, feedback, 80));
    EXPECT_EQ(pixel(composer.render(1, 0).image, 36, 36), QColor(Qt::blue));
    const auto start = std::chrono::steady_clock::now();
    composer.requestProcessing();
    ASSERT_TRUE(wait_until([&] { return !owner.deliveries.empty(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(70));
    EXPECT_EQ(owner.deliveries.front(), (std::vector<AnimateIdentity>{{1, true}}));
    const KeyImage after = composer.render(1, 0);
    ASSERT_TRUE(after.render);
    EXPECT_EQ(pixel(after.render(after.identity), 36, 36), QColor(Qt::red));
}

TEST(ComposerThread, APausedThreadDeliversNothingUntilAskedAgain)
{
    testsupport::TempDir dir;
    write_png(dir / "red.png", QSize(72, 72), Qt::red);
    CKeysComposer composer;
    Owner owner(composer, false);
    composer.configure(config(72, Threaded));
    auto action = make_action({{(dir / "red").string()}});
    composer.assign(0, action, -1);
    // Seen on the composer's thread: whether anything left it between the pause and the next ask.
    enum Phase { running, paused, asked_again };
    std::atomic<int> phase{running};
    std::atomic<bool> delivered_while_paused{false};
    QObject::connect(
        &composer, &CKeysComposer::animate, &composer,
        [&](const std::vector<AnimateIdentity> &) {
            if (phase == paused)
                delivered_while_paused = true;
        },
        Qt::DirectConnection);
    QImage feedback(72, 72, QImage::Format_ARGB32);
    feedback.fill(Qt::blue);
    ASSERT_TRUE(composer.setKeyImage(0, feedback, 100));
    const auto expiry = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    composer.requestProcessing();
    composer.pauseProcessing();
    phase = paused;
    EXPECT_EQ(composer.threadState() & 3, CKeysComposer::Idle);

    // The thread would have woken for the image by now; asking again delivers it, as the pause
    // kept the work (unless a pass before the pause already found it expired).
    ASSERT_TRUE(wait_until([&] { return std::chrono::steady_clock::now() > expiry; }));
    phase = asked_again;
    composer.requestProcessing();
    ASSERT_TRUE(wait_until([&] { return !owner.deliveries.empty(); }));
    testsupport::drain_events();
    EXPECT_FALSE(delivered_while_paused);
    EXPECT_EQ(owner.deliveries, (std::vector<std::vector<AnimateIdentity>>{std::vector<AnimateIdentity>{{0, true}}}));
}

TEST(ComposerThread, DestructionStopsDecodingAndTheThread)
{
    testsupport::TempDir dir;
    std::vector<QColor> many(120, Qt::red);
    std::vector<int> delays(120, 3);
    write_gif(dir / "long.gif", QSize(64, 64), many, delays, 0);
    const long before = count_prefixed("CKeysComposer");
    // Destroyed at once, once its workers run, and once frames are playing.
    for (int stage = 0; stage < 3; ++stage) {
        SCOPED_TRACE(stage);
        auto composer = std::make_unique<CKeysComposer>();
        Owner owner(*composer);
        composer->configure(config(144, Threaded | LazyImages));
        auto action = make_action({{(dir / "long").string()}});
        for (std::size_t key = 0; key < 6; ++key)
            composer->assign(key, action, -1);
        composer->requestProcessing();
        if (stage == 1) {
            ASSERT_TRUE(wait_until([&] { return count_prefixed("CKeysComposer_") > 0; }));
        }
        if (stage == 2) {
            ASSERT_TRUE(wait_until([&] { return owner.frames.size() >= 2; }));
        }
        composer.reset(); // returns: jobs cancelled, thread and pool joined
        EXPECT_EQ(count_prefixed("CKeysComposer"), before);
    }
}
