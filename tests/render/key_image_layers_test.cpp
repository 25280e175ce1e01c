// The image layers that load files: still and animated pictures, the decoding job on the pool,
// frame timing and looping, and which file each layer kind shows.

#include <gtest/gtest.h>

#include <QImageReader>
#include <QPainter>

#include "core/base/util/thread_pool.h"
#include "keys_test_support.h"
#include "render/keys/configuration.h"
#include "render/keys/image_layers.h"
#include "render/keys/still_image_layers.h"
#include "render/keys/waker.h"
#include "support/test_support.h"

using namespace keystest;
using namespace KeysComposer;

namespace {

struct LayerRig {
    explicit LayerRig(std::uint32_t flags, double ratio = 1.0) : cfg(config(72, flags))
    {
        cfg.devicePixelRatio = ratio;
        cfg.titleSize = cfg.keySize;
        cfg.flags |= Configured;
        pool.start(2);
    }
    ~LayerRig() { pool.stop(); }
    LayerContext context() { return LayerContext{&cfg, &pool, &waker}; }

    Configuration cfg;
    orv::threads::pool pool{"layer-test", 3};
    Waker waker;
};

const std::vector<QColor> rgb{Qt::red, Qt::green, Qt::blue};

QColor frame_colour(const StillImageLayer &layer, std::size_t index)
{
    const QImage &image = layer.frame(index).image;
    return pixel(image, image.width() / 2, image.height() / 2);
}

// Runs the decoding job of a prepared animated layer and hands its frames over.
void decode(StillImageLayer &layer, LayerRig &rig)
{
    const DeferredOutcome started = layer.processDeferred(std::chrono::steady_clock::now());
    const auto *job = std::get_if<PendingJob>(&started);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->layer, layer.id());
    EXPECT_EQ(job->status, 2U);
    ASSERT_TRUE(wait_until([&] { return layer.deferredState() != DeferredState::Running; }));
    EXPECT_TRUE(rig.waker.consume()); // the job woke the composer's thread
    layer.resetDeferred();
}

} // namespace

TEST(StillImageLayers, AnimatedFilesDecodeOnlyInThreadedComposers)
{
    testsupport::TempDir dir;
    const auto single = write_gif(dir / "single.gif", QSize(8, 8), {Qt::red}, {10}, 0);
    const auto animated = write_gif(dir / "three.gif", QSize(8, 8), rgb, {2, 2, 3}, 0);
    auto action = make_action();

    struct Case {
        fs::path file;
        std::uint32_t flags;
        DeferredState state;
    };
    const std::vector<Case> cases{
        {single, Threaded, DeferredState::Ready},
        {animated, 0, DeferredState::Ready},
        {animated, Threaded, DeferredState::Requested},
    };
    for (const auto &c : cases) {
        LayerRig rig(c.flags);
        SystemImageLayer layer(0, 0, QImage(), rig.context());
        layer.setSourcePath(c.file.string());
        ASSERT_EQ(layer.prepare(*action), std::uint32_t{ShowsContent});
        ASSERT_EQ(layer.frameCount(), 1U);
        EXPECT_EQ(layer.deferredState(), c.state) << c.file << " " << c.flags;
        EXPECT_EQ(layer.hasDeferredWork(), c.state == DeferredState::Requested);
        EXPECT_EQ(layer.frame(0).image.size(), QSize(72, 72));
        EXPECT_EQ(frame_colour(layer, 0), QColor(Qt::red));
        // Still frames carry no delay; the first frame of an animation keeps its own.
        EXPECT_EQ(layer.frame(0).delay, c.state == DeferredState::Requested ? 25 : -1);
    }
}

TEST(StillImageLayers, TheDecodingJobReadsEveryFrameWithItsDelay)
{
    testsupport::TempDir dir;
    // 20 ms frames (GIF delays of 0 and 10 ms mean 100 ms to the reader).
    const auto animated = write_gif(dir / "three.gif", QSize(8, 8), rgb, {2, 2, 3}, 0);
    LayerRig rig(Threaded, 2.0);
    auto action = make_action();
    SystemImageLayer layer(0, 0, QImage(), rig.context());
    layer.setSourcePath(animated.string());
    ASSERT_EQ(layer.prepare(*action), std::uint32_t{ShowsContent});
    decode(layer, rig);

    ASSERT_EQ(layer.frameCount(), 3U);
    EXPECT_EQ(layer.deferredState(), DeferredState::Ready);
    EXPECT_TRUE(layer.hasDeferredWork());
    const std::vector<int> delays{25, 25, 30}; // 20 ms is raised to 25 ms
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(layer.frame(i).delay, delays[i]) << i;
        EXPECT_EQ(frame_colour(layer, i), rgb[i]) << i;
        EXPECT_EQ(layer.frame(i).image.size(), QSize(144, 144));
        EXPECT_EQ(layer.frame(i).image.devicePixelRatio(), 2.0);
    }

    // Drawing a frame the layer lacks draws nothing.
    QImage canvas(72, 72, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    EXPECT_EQ(layer.draw(painter, 7), -1);
    EXPECT_EQ(layer.draw(painter, -1), 0);
    EXPECT_EQ(layer.draw(painter, 2), 2);
}

TEST(StillImageLayers, OnlyFinishedJobsAreForgotten)
{
    testsupport::TempDir dir;
    const auto animated = write_gif(dir / "three.gif", QSize(8, 8), rgb, {2, 2, 3}, 0);
    const auto still = write_png(dir / "still.png", QSize(8, 8), Qt::yellow);
    LayerRig rig(Threaded);
    auto action = make_action();

    // A layer still waiting for its job keeps the request when the key's other jobs are reset.
    SystemImageLayer waiting(0, 0, QImage(), rig.context());
    waiting.setSourcePath(animated.string());
    waiting.prepare(*action);
    waiting.resetDeferred();
    EXPECT_EQ(waiting.deferredState(), DeferredState::Requested);

    // Frames of a finished job are dropped when the layer loads another file before the hand-over.
    SystemImageLayer replaced(0, 0, QImage(), rig.context());
    replaced.setSourcePath(animated.string());
    replaced.prepare(*action);
    replaced.processDeferred(std::chrono::steady_clock::now());
    ASSERT_TRUE(wait_until([&] { return replaced.deferredState() == DeferredState::Finished; }));
    replaced.setSourcePath(still.string());
    replaced.prepare(*action);
    replaced.resetDeferred();
    ASSERT_EQ(replaced.frameCount(), 1U);
    EXPECT_EQ(frame_colour(replaced, 0), QColor(Qt::yellow));
    EXPECT_FALSE(replaced.hasDeferredWork());
}

TEST(StillImageLayers, FramesAdvanceAndLoopsEnd)
{
    testsupport::TempDir dir;
    struct Case {
        int netscapeLoops;
        std::vector<int> frames; // frames shown after each advance
    };
    // Two passes, then the animation rests on its last frame; a loop value of 0 plays forever.
    const std::vector<Case> cases{{2, {1, 2, 0, 1, 2}}, {0, {1, 2, 0, 1, 2, 0, 1, 2, 0, 1}}};
    for (const auto &c : cases) {
        const auto file = write_gif(dir / "loop.gif", QSize(4, 4), rgb, {3, 3, 3}, c.netscapeLoops);
        LayerRig rig(Threaded);
        auto action = make_action();
        SystemImageLayer layer(5, 0, QImage(), rig.context());
        layer.setSourcePath(file.string());
        layer.prepare(*action);
        EXPECT_EQ(layer.loopCount(), QImageReader(QString::fromStdString(file.string())).loopCount());
        decode(layer, rig);

        std::vector<int> shown;
        auto now = std::chrono::steady_clock::now();
        for (int step = 0; step < 40 && shown.size() < 10; ++step) {
            const DeferredOutcome outcome = layer.processDeferred(now);
            if (const auto *time = std::get_if<SteadyTime>(&outcome)) {
                EXPECT_GE(*time - now, std::chrono::milliseconds(30));
                now = *time;
            } else if (const auto *animated = std::get_if<AnimateIdentity>(&outcome)) {
                EXPECT_EQ(*animated, (AnimateIdentity{5, false}));
                shown.push_back(layer.currentFrame());
            } else {
                break; // played out
            }
        }
        EXPECT_EQ(shown, c.frames) << "loops " << c.netscapeLoops;
    }
}

TEST(StillImageLayers, EachKindShowsItsOwnFile)
{
    testsupport::TempDir dir;
    const auto red = write_png(dir / "red.png", QSize(72, 72), Qt::red);
    write_png(dir / "red@2x.png", QSize(144, 144), Qt::green);
    const auto blue = write_png(dir / "blue.png", QSize(72, 72), Qt::blue);
    const std::string base = (dir / "red").string();

    auto action = make_action({{base}, {""}, {""}});
    action->record().States[1].Image = blue.string();

    struct Case {
        std::string kind;
        int state;
        std::uint32_t flags;
        std::optional<QColor> shown;
    };
    const std::vector<Case> cases{
        {"default", 0, 0, QColor(Qt::red)},
        {"default", 2, 0, QColor(Qt::red)}, // an empty state falls back to state 0
        {"default", 3, 0, std::nullopt},    // beyond the definition's states
        {"default", 0, HighResolution, QColor(Qt::green)},
        {"custom", 0, 0, std::nullopt}, // the user's image belongs to state 1 only
        {"custom", 1, 0, QColor(Qt::blue)},
        {"system", 0, 0, std::nullopt}, // only the composer names its file
    };
    for (const auto &c : cases) {
        LayerRig rig(c.flags);
        std::unique_ptr<StillImageLayer> layer;
        if (c.kind == "default")
            layer = std::make_unique<DefaultImageLayer>(0, c.state, QImage(), rig.context());
        else if (c.kind == "custom")
            layer = std::make_unique<CustomImageLayer>(0, c.state, QImage(), rig.context());
        else
            layer = std::make_unique<SystemImageLayer>(0, c.state, QImage(), rig.context());
        const std::uint32_t answer = layer->prepare(*action);
        EXPECT_EQ(answer != 0, c.shown.has_value()) << c.kind << " " << c.state;
        if (c.shown && answer) {
            EXPECT_EQ(frame_colour(*layer, 0), *c.shown) << c.kind << " " << c.state;
        }
    }
}

TEST(DynamicImageLayers, ActionImagesAreAskedForTheTargetAndStretched)
{
    LayerRig rig(HighResolution | DeviceTarget, 2.0);
    auto action = make_action();
    DynImageLayer layer(0, 0, QImage(), rig.context());
    EXPECT_EQ(layer.prepare(*action), std::uint32_t{ShowsContent | LookAgain});
    EXPECT_EQ(layer.refresh(*action), std::uint32_t{LookAgain}); // nothing yet: ask again

    QImage small(10, 10, QImage::Format_ARGB32);
    small.fill(Qt::magenta);
    action->dynamic = small;
    EXPECT_EQ(layer.refresh(*action), std::uint32_t{ShowsContent | LookAgain});
    EXPECT_EQ(action->lastScale, 2);
    EXPECT_EQ(action->lastTarget, 1);

    QImage canvas(144, 144, QImage::Format_ARGB32);
    canvas.setDevicePixelRatio(2.0);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        layer.draw(painter, -1);
    }
    EXPECT_EQ(pixel(canvas, 0, 0), QColor(Qt::magenta));
    EXPECT_EQ(pixel(canvas, 143, 143), QColor(Qt::magenta));
}

TEST(OverlayLayers, FeedbackImagesExpireOnlyWithATime)
{
    LayerRig rig(0);
    auto action = make_action();
    StillOverlayImageLayer overlay(4, 0, QImage(), rig.context());
    EXPECT_EQ(overlay.prepare(*action), 0U);
    QImage image(72, 72, QImage::Format_ARGB32);
    image.fill(Qt::blue);

    overlay.setImage(image, never);
    EXPECT_FALSE(overlay.hasDeferredWork());
    EXPECT_EQ(overlay.prepare(*action), std::uint32_t{ShowsContent});

    const auto now = std::chrono::steady_clock::now();
    const auto expiry = now + std::chrono::milliseconds(100);
    overlay.setImage(image, expiry);
    EXPECT_TRUE(overlay.hasDeferredWork());
    const DeferredOutcome waiting = overlay.processDeferred(now);
    ASSERT_TRUE(std::holds_alternative<SteadyTime>(waiting));
    EXPECT_EQ(std::get<SteadyTime>(waiting), expiry);
    const DeferredOutcome expired = overlay.processDeferred(expiry);
    EXPECT_EQ(std::get<AnimateIdentity>(expired), (AnimateIdentity{4, true}));
    EXPECT_FALSE(overlay.hasDeferredWork());
    EXPECT_EQ(overlay.refresh(*action), std::uint32_t{LookAgain});
}
