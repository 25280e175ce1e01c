#include <gtest/gtest.h>

#include "render/keys/keys_composer.h"
#include "viewmodel_fixture.h"
#include "viewmodel_upload_support.h"

namespace {

using namespace vmtest;
using namespace keyimagetest;

constexpr int both = 17;
constexpr int device_only = 16;
constexpr int repaint = 0x20010;
const QColor black(Qt::black);
const QColor red(Qt::red);

tcv::Address at(const tcv::dom::Profile &page, int column, int row)
{
    return address("D1", page.UUID, Controller::Keypad, column, row);
}

// The shared device view model, with an adapter that records uploads and a red key at (0, 0) of
// page P0 once `red_key` made it.
class KeyImages : public DeviceViewModel {
protected:
    std::shared_ptr<UploadAdapter> uploads = std::make_shared<UploadAdapter>("D1", model_key);

    KeyImages() { adapter = uploads; }

    std::shared_ptr<SpyAction> red_key()
    {
        tcv::dom::ActionState state;
        state.Image = write_png(dir / "red.png", QSize(72, 72), red).string();
        store->get_action(at(p0, 0, 0))->States = {state};
        return spy_at(p0, 0, 0);
    }

    // Configures the composers as a device asking for its images again does, then shows P0.
    void show_p0(int options = both)
    {
        keypad->set_display_options(options, 72, 72, 72, 72);
        ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    }

    const tcv::hw::image_job_t &last_single() const
    {
        for (auto it = uploads->uploads.rbegin(); it != uploads->uploads.rend(); ++it)
            if (it->single)
                return it->jobs.front();
        throw std::runtime_error("no single-key upload");
    }

    std::set<int> keys_with_actions() const
    {
        std::set<int> keys;
        for (int i = 0; i < keypad->columns * keypad->rows; ++i)
            if (keypad->action_at({i % keypad->columns, i / keypad->columns}))
                keys.insert(i);
        return keys;
    }
};

TEST_F(KeyImages, BindingAPageUploadsEveryKeyInOneBatch)
{
    red_key();
    keypad->set_display_options(device_only, 72, 72, 72, 72);
    uploads->forget();
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));

    const auto batches = uploads->batches();
    ASSERT_EQ(batches.size(), 1u);
    const auto &jobs = batches.front().jobs;
    ASSERT_EQ(jobs.size(), 15u);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(jobs[i].identity.key, i);
        EXPECT_EQ(jobs[i].urgent, 1);
        const QImage image = pixels(jobs[i]);
        EXPECT_EQ(image.size(), QSize(72, 72));
        EXPECT_EQ(image.format(), QImage::Format_RGB888);
        if (!keypad->action_at({static_cast<int>(i) % 5, static_cast<int>(i) / 5})) {
            EXPECT_EQ(image.pixelColor(36, 36), black); // empty keys are blank
            EXPECT_EQ(image.pixelColor(0, 0), black);
        }
    }
    EXPECT_EQ(pixels(jobs[0]).pixelColor(36, 36), red);

    // Images still queued for the page go blank once another page is shown.
    ASSERT_TRUE(device->switch_to_profile(p1.UUID, 0));
    EXPECT_EQ(pixels(jobs[0]).pixelColor(36, 36), black);
    EXPECT_EQ(uploads->purges.back(), -1);
}

TEST_F(KeyImages, ClaimedKeysFollowTheActions)
{
    show_p0();
    const std::set<int> p0_keys{0, 1, 2, 3, 14}; // actions, page keys, default-page key, folder
    ASSERT_FALSE(uploads->claims.empty());
    EXPECT_EQ(uploads->claims.back(), p0_keys);

    ASSERT_TRUE(keypad->create_action("com.example.new", {1, 1}, make_action("com.example.new")));
    EXPECT_TRUE(uploads->claims.back().contains(6));

    ASSERT_TRUE(keypad->delete_action(at(p0, 0, 0)));
    EXPECT_FALSE(uploads->claims.back().contains(0));
    EXPECT_EQ(uploads->claims.back(), keys_with_actions());

    ASSERT_TRUE(device->switch_to_profile(p1.UUID, 0));
    EXPECT_EQ(uploads->claims.back(), keys_with_actions());
    EXPECT_FALSE(uploads->claims.back().contains(14));
}

TEST_F(KeyImages, PressShowsThePressedLookAndReleaseRestoresIt)
{
    red_key();
    show_p0();
    const QImage normal = pixels(uploads->batches().back().jobs[0]);
    ASSERT_EQ(normal.pixelColor(1, 1), red);

    uploads->forget();
    press(0);
    ASSERT_FALSE(uploads->uploads.empty());
    EXPECT_TRUE(uploads->uploads.back().single);
    EXPECT_TRUE(uploads->uploads.back().immediate);
    EXPECT_EQ(last_single().identity.key, 0u);
    EXPECT_EQ(uploads->purges, std::vector<int>{0});
    const QImage pressed = pixels(last_single());
    EXPECT_EQ(pressed.pixelColor(36, 36), red);
    EXPECT_EQ(pressed.pixelColor(1, 1), black); // clipped to the rounded key outline

    release(0);
    const QImage released = pixels(last_single());
    EXPECT_EQ(released.pixelColor(1, 1), red);
    EXPECT_EQ(released.convertToFormat(QImage::Format_RGB32), normal.convertToFormat(QImage::Format_RGB32));
}

TEST_F(KeyImages, TemporaryKeyImageExpires)
{
    show_p0();
    const QImage normal = pixels(uploads->batches().back().jobs[0]);
    const QColor blue(Qt::blue);
    ASSERT_NE(normal.pixelColor(36, 36), blue);
    uploads->forget();

    QImage feedback(72, 72, QImage::Format_ARGB32);
    feedback.fill(blue);
    emit keypad->action_at({0, 0})->requestKeyFeedback(feedback, 150);
    ASSERT_EQ(uploads->uploads.size(), 1u);
    EXPECT_EQ(pixels(last_single()).pixelColor(36, 36), blue);

    // The composer's thread announces the expiry; the key goes back to its own image.
    const auto refreshed = [this] {
        for (const auto &batch : uploads->batches())
            for (const auto &job : batch.jobs)
                if (job.identity.key == 0 && job.urgent == 1)
                    return true;
        return false;
    };
    ASSERT_TRUE(wait_until(refreshed));
    const auto batches = uploads->batches();
    EXPECT_EQ(pixels(batches.back().jobs.front()).pixelColor(36, 36), normal.pixelColor(36, 36));
    EXPECT_EQ(uploads->purges.back(), 0);
}

TEST_F(KeyImages, BackgroundsAreSlicedPerKey)
{
    red_key();
    show_p0();
    const auto &description = *keypad->description;
    QImage picture(description.imageSize, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const auto colour = [](int i) { return QColor(10 * i, 255 - 10 * i, 5 * i); };
    for (int i = 0; i < 15; ++i) {
        for (int y = 0; y < description.keySize.height(); ++y)
            for (int x = 0; x < description.keySize.width(); ++x)
                picture.setPixelColor(description.keyOrigins[static_cast<std::size_t>(i)] + QPoint(x, y), colour(i));
    }
    uploads->forget();
    EXPECT_TRUE(keypad->set_background(both, picture));
    ASSERT_EQ(uploads->full_images.size(), 1u);
    EXPECT_TRUE(uploads->full_images[0].image.isNull()); // the model has no full-screen background
    EXPECT_FALSE(uploads->full_images[0].show);

    keypad->reload_icons(both);
    const auto jobs = uploads->batches().back().jobs;
    for (int i : {4, 5, 9, 13}) { // empty keys
        SCOPED_TRACE(i);
        EXPECT_EQ(pixels(jobs[static_cast<std::size_t>(i)]).pixelColor(36, 36), colour(i));
        EXPECT_EQ(pixels(jobs[static_cast<std::size_t>(i)]).pixelColor(1, 70), colour(i));
        EXPECT_EQ(keypad->pixmap({i % 5, i / 5}, 1, -1).toImage().pixelColor(36, 36), colour(i));
    }
    EXPECT_EQ(pixels(jobs[0]).pixelColor(36, 36), red); // the action draws over its slice

    // A null picture clears both composers' backgrounds.
    EXPECT_TRUE(keypad->set_background(both, QImage()));
    keypad->reload_icons(both);
    EXPECT_EQ(pixels(uploads->batches().back().jobs[4]).pixelColor(36, 36), black);
    EXPECT_EQ(keypad->pixmap({4, 0}, 1, -1).toImage().pixelColor(36, 36).alpha(), 0); // the canvas's blank
    EXPECT_TRUE(uploads->full_images.back().image.isNull());
}

TEST_F(KeyImages, AnimationsReuploadOnTheAnimateSignal)
{
    show_p0();
    uploads->forget();

    const auto gif = write_gif(dir / "anim.gif", QSize(72, 72), {Qt::green, Qt::blue}, 3);
    emit keypad->action_at({0, 0})->requestTempAnimation(gif);
    const auto frame_batch = [this]() -> const tcv::hw::image_job_t * {
        for (const auto &batch : uploads->uploads)
            for (const auto &job : batch.jobs)
                if (!batch.single && job.identity.key == 0 && job.urgent == 0)
                    return &job;
        return nullptr;
    };
    ASSERT_TRUE(wait_until([&] { return frame_batch() != nullptr; }));
    const QColor shown = pixels(*frame_batch()).pixelColor(36, 36);
    EXPECT_TRUE(shown == QColor(Qt::green) || shown == QColor(Qt::blue)) << shown.name().toStdString();
}

TEST_F(KeyImages, AnimationFramesAreBatchedForKeysWithActions)
{
    show_p0();
    uploads->forget();
    using KeysComposer::AnimateIdentity;
    keypad->onAnimateHWIcons({AnimateIdentity{0, true}, AnimateIdentity{5, true}, AnimateIdentity{1, false},
                              AnimateIdentity{99, true}});
    ASSERT_EQ(uploads->uploads.size(), 1u);
    const auto &jobs = uploads->uploads[0].jobs;
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].identity.key, 0u);
    EXPECT_EQ(jobs[0].urgent, 1);
    EXPECT_EQ(jobs[1].identity.key, 1u);
    EXPECT_EQ(jobs[1].urgent, 0);
    EXPECT_EQ(uploads->purges, std::vector<int>{0}); // only a changed key drops its queued work

    // Only empty or unknown keys: the batch still goes, empty.
    keypad->onAnimateHWIcons({AnimateIdentity{5, false}, AnimateIdentity{15, true}});
    ASSERT_EQ(uploads->uploads.size(), 2u);
    EXPECT_TRUE(uploads->uploads[1].jobs.empty());
    EXPECT_FALSE(uploads->uploads[1].single);
}

TEST_F(KeyImages, ReloadIconRebindsOnlyWhenAsked)
{
    show_p0();
    std::vector<std::pair<tcv::Address, int>> changed;
    QObject::connect(keypad.get(), &Keypad::icon_changed,
                     [&changed](tcv::Address a, int type) { changed.emplace_back(a, type); });
    std::uint64_t generation = 0, version = 0;
    ASSERT_TRUE(keypad->key_image_version({1, 0}, generation, version));
    EXPECT_NE(generation, 0u);
    EXPECT_NE(version, 0u);
    uploads->forget();

    keypad->reload_icon({1, 0}, repaint);
    std::uint64_t g2 = 0, v2 = 0;
    keypad->key_image_version({1, 0}, g2, v2);
    EXPECT_EQ(std::pair(g2, v2), std::pair(generation, version));
    EXPECT_TRUE(changed.empty());
    ASSERT_EQ(uploads->uploads.size(), 1u);
    EXPECT_EQ(last_single().identity.key, 1u);

    keypad->reload_icon({1, 0}, both);
    keypad->key_image_version({1, 0}, g2, v2);
    EXPECT_EQ(g2, generation);
    EXPECT_GT(v2, version);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].first, at(p0, 1, 0));
    EXPECT_EQ(changed[0].second, 1);
    EXPECT_EQ(uploads->uploads.size(), 2u);

    // Outside the grid nothing happens.
    keypad->reload_icon({5, 0}, both);
    keypad->reload_icon({0, -1}, both);
    EXPECT_EQ(uploads->uploads.size(), 2u);
    EXPECT_EQ(changed.size(), 1u);
    EXPECT_FALSE(keypad->key_image_version({5, 0}, g2, v2));
}

TEST_F(KeyImages, AnAdapterThatIsNotReadyReceivesNothing)
{
    uploads->ready = false;
    red_key();
    int canvas_refreshes = 0;
    QObject::connect(keypad.get(), &Keypad::all_icons_changed,
                     [&canvas_refreshes](std::string, int type) { canvas_refreshes += type == 1; });
    show_p0();
    QImage picture(480, 272, QImage::Format_RGB32);
    picture.fill(Qt::white);
    keypad->set_background(both, picture);
    press(0);
    release(0);
    keypad->onAnimateHWIcons({{0, true}});

    EXPECT_TRUE(uploads->uploads.empty());
    EXPECT_TRUE(uploads->claims.empty());
    EXPECT_TRUE(uploads->full_images.empty());
    EXPECT_GT(canvas_refreshes, 0);
    EXPECT_EQ(keypad->pixmap({0, 0}, 1, -1).toImage().pixelColor(36, 36), red); // the canvas still works
}

TEST_F(KeyImages, StillImagesAndPreviews)
{
    red_key();
    show_p0();
    press(0);
    const QImage still = keypad->key_image({0, 0}, device_only);
    ASSERT_EQ(still.size(), QSize(72, 72));
    EXPECT_EQ(still.pixelColor(36, 36), red);
    EXPECT_EQ(still.pixelColor(36, 1), red); // not drawn scaled, though the key is held
    release(0);

    EXPECT_TRUE(keypad->key_image({0, 0}, both).isNull());
    EXPECT_TRUE(keypad->key_image({7, 7}, device_only).isNull());
    EXPECT_TRUE(keypad->pixmap({0, 0}, device_only, -1).isNull());
    EXPECT_TRUE(keypad->pixmap({-1, 0}, 1, 0).isNull());
    EXPECT_TRUE(keypad->key_render_job({0, 0}, both).image.isNull());
    EXPECT_FALSE(keypad->key_render_job({0, 0}, both).render);

    const QImage preview = keypad->pixmap({0, 0}, 1, 0).toImage();
    ASSERT_EQ(preview.size(), QSize(72, 72));
    EXPECT_EQ(preview.pixelColor(36, 36), red);
}

// The device composer's configuration for a model and the sizes a caller gives.
struct DeviceCase {
    const char *model;
    int options;
    QSize first, second;
    QSize key, scaled, title;
    std::uint32_t flags;
    QImage::Format format;
};

class DeviceComposerConfiguration : public testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceComposerConfiguration, FollowsTheModel)
{
    const DeviceCase &c = GetParam();
    tcv::dom::Device record;
    record.id = "U1";
    record.model = c.model;
    Keypad keypad("U1", tcv::hw::model_info(c.model).group(Controller::Keypad), record);
    auto adapter = std::make_shared<UploadAdapter>("U1", c.model);
    keypad.setup(nullptr, nullptr, nullptr, adapter);
    keypad.set_display_options(c.options, c.first.width(), c.first.height(), c.second.width(), c.second.height());

    const auto config = keypad.device_composer().configuration();
    EXPECT_EQ(config.keySize, c.key);
    EXPECT_EQ(config.scaledSize, c.scaled);
    EXPECT_EQ(config.titleSize, c.title);
    EXPECT_EQ(config.canvasSize, c.first);
    EXPECT_EQ(config.devicePixelRatio, 1.0);
    EXPECT_DOUBLE_EQ(config.cornerRadius, c.key.width() * 11.0 / 72.0);
    EXPECT_EQ(config.flags & ~std::uint32_t{KeysComposer::Configured}, c.flags);
    EXPECT_EQ(config.imageFormat, c.format);
    EXPECT_EQ(config.blankImage.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(keypad.device_flag, (c.options & 0x20) != 0);
    EXPECT_FALSE(keypad.ui_composer().isConfigured()); // the canvas bit was not given
    ASSERT_FALSE(adapter->batches().empty());
    EXPECT_EQ(pixels(adapter->batches().back().jobs.front()).format(), c.format);
}

INSTANTIATE_TEST_SUITE_P(
    Models, DeviceComposerConfiguration,
    testing::Values(
        DeviceCase{"CADREL", 16, {100, 100}, {80, 80}, {72, 72}, {80, 80}, {72, 72}, 61, QImage::Format_RGB888},
        DeviceCase{"31VKP4402", 16, {72, 72}, {72, 72}, {72, 72}, {72, 72}, {72, 72}, 61, QImage::Format_RGB888},
        DeviceCase{"31VLH4401", 16, {120, 100}, {90, 90}, {96, 96}, {72, 72}, {120, 96}, 63, QImage::Format_RGB32},
        DeviceCase{"31VKM4401", 16, {96, 96}, {96, 96}, {96, 96}, {96, 96}, {96, 96}, 45, QImage::Format_RGB888},
        DeviceCase{"31VLW4401", 16, {72, 72}, {72, 72}, {72, 72}, {72, 72}, {72, 72}, 45, QImage::Format_RGB32},
        DeviceCase{"31VLW4401", 16, {73, 73}, {73, 73}, {73, 73}, {73, 73}, {73, 73}, 47, QImage::Format_RGB32},
        // The on-screen device panel.
        DeviceCase{"31VLW4401", 48, {100, 100}, {100, 100}, {100, 100}, {100, 100}, {100, 100}, 47,
                   QImage::Format_RGB32}));

TEST(KeypadCanvasComposer, FollowsTheScreenDensity)
{
    tcv::dom::Device record;
    record.id = "U1";
    record.model = "31VKM4401";
    Keypad keypad("U1", tcv::hw::model_info("31VKM4401").group(Controller::Keypad), record);
    keypad.setup(nullptr, nullptr, nullptr, std::make_shared<UploadAdapter>("U1", "31VKM4401"));

    for (const auto &[options, ratio, flags] : {std::tuple{1, 1.0, 32u}, std::tuple{3, 2.0, 34u}, std::tuple{1, 1.0, 32u}}) {
        keypad.set_display_options(options, -1, -1, -1, -1);
        const auto config = keypad.ui_composer().configuration();
        EXPECT_EQ(config.devicePixelRatio, ratio);
        EXPECT_EQ(config.flags & ~std::uint32_t{KeysComposer::Configured}, flags);
        EXPECT_EQ(config.keySize, QSize(72, 72));
        EXPECT_EQ(config.imageFormat, QImage::Format_ARGB32);
        EXPECT_EQ(keypad.pixmap({0, 0}, 1, -1).toImage().size(), QSize(72, 72) * ratio);
    }
    EXPECT_FALSE(keypad.device_composer().isConfigured());
}

} // namespace
