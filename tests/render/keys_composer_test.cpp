// The keys composer seen from its owners: configuration, binding actions to keys, renders and
// identities, feedback images, style overrides, system images and the device background.

#include <cmath>

#include <gtest/gtest.h>

#include "keys_test_support.h"
#include "render/keys/keys_composer.h"
#include "support/test_support.h"

using namespace keystest;
using namespace KeysComposer;

namespace {

constexpr unsigned plain = 1; // any non-zero mask paints at once; bit 0 means nothing else

QColor centre(const QImage &image)
{
    return pixel(image, image.width() / 2, image.height() / 2);
}

class ComposerTest : public ::testing::Test {
protected:
    fs::path png(const std::string &name, const QColor &color, QSize size = QSize(72, 72))
    {
        return write_png(dir / (name + ".png"), size, color);
    }
    std::string base(const std::string &name) { return (dir / name).string(); }
    // The composer holds actions weakly; the view models own them, here the test does.
    std::shared_ptr<TestAction> keep(std::shared_ptr<TestAction> action)
    {
        alive.push_back(action);
        return action;
    }

    testsupport::TempDir dir;
    std::vector<std::shared_ptr<TestAction>> alive;
};

} // namespace

TEST_F(ComposerTest, NothingWorksBeforeConfigure)
{
    CKeysComposer composer;
    auto action = make_action();
    composer.assign(0, action, -1);
    const KeyImage answer = composer.render(0, plain);
    EXPECT_EQ(answer.identity, ImageIdentity{});
    EXPECT_EQ(answer.image.size(), QSize(1, 1));
    EXPECT_FALSE(answer.render);
    EXPECT_FALSE(composer.setKeyImage(0, QImage(8, 8, QImage::Format_ARGB32), 0));
    EXPECT_FALSE(composer.find_layer(0, "x"));
    EXPECT_FALSE(composer.update_layers(0, tcv::TitleStyle{}));
    EXPECT_FALSE(composer.setPaintFlags(0, 12));
    EXPECT_EQ(composer.imageVersion(0), CKeysComposer::ImageVersion{});
    EXPECT_EQ(composer.imageFor(ImageIdentity{0, 0, 1, 1}).size(), QSize(1, 1));
    EXPECT_FALSE(composer.isConfigured());
}

TEST_F(ComposerTest, ConfigureFillsItsImagesAndEmptiesEveryKey)
{
    CKeysComposer composer;
    Configuration c = config(72);
    c.devicePixelRatio = 2.0;
    c.titleSize = QSize(-1, 40);
    c.backgroundColor = QColor();
    c.blankColor = QColor();
    composer.configure(c);
    const Configuration applied = composer.configuration();
    EXPECT_TRUE(applied.has(Configured));
    EXPECT_EQ(applied.titleSize, QSize(72, 72));
    EXPECT_EQ(applied.backgroundImage.size(), QSize(144, 144));
    EXPECT_EQ(applied.backgroundImage.devicePixelRatio(), 2.0);
    EXPECT_EQ(pixel(applied.backgroundImage, 5, 5), QColor(Qt::black));
    EXPECT_EQ(pixel(applied.blankImage, 5, 5).alpha(), 0);

    composer.assign(3, keep(make_action()), -1);
    const auto before = composer.imageVersion(3);
    EXPECT_EQ(before.version, 1U);
    composer.configure(c);
    EXPECT_EQ(composer.imageVersion(3), CKeysComposer::ImageVersion{});
    composer.assign(3, keep(make_action()), -1);
    EXPECT_EQ(composer.imageVersion(3).generation, before.generation + 1);
}

TEST_F(ComposerTest, KeyIndicesStopAt1023)
{
    CKeysComposer composer;
    composer.configure(config(72));
    take_log("CKeysComposer");
    composer.assign(1023, keep(make_action()), -1);
    EXPECT_EQ(composer.imageVersion(1023).version, 1U);
    composer.assign(1024, keep(make_action()), -1);
    EXPECT_EQ(take_log("CKeysComposer"), (std::vector<LogRecord>{{"warning", "Invalid key index: 1024"}}));
    EXPECT_EQ(composer.imageVersion(1024), CKeysComposer::ImageVersion{});

    // The gap before 1023 holds empty slots.
    const KeyImage gap = composer.render(500, 0);
    EXPECT_EQ(gap.identity, ImageIdentity{});
    EXPECT_FALSE(gap.render);
    EXPECT_EQ(pixel(gap.image, 1, 1).alpha(), 0);
}

TEST_F(ComposerTest, AssignPicksTheStateShown)
{
    png("s0", Qt::red);
    png("s1", Qt::green);
    png("s2", Qt::blue);
    struct Case {
        int current;
        int asked;
        QColor shown;
    };
    const std::vector<Case> cases{{1, -1, Qt::green}, {0, 2, Qt::blue}, {0, 3, Qt::red}, {2, 7, Qt::red}};
    CKeysComposer composer;
    composer.configure(config(72));
    for (const auto &c : cases) {
        auto action = make_action({{base("s0")}, {base("s1")}, {base("s2")}});
        action->record().State = c.current;
        composer.assign(0, action, c.asked);
        EXPECT_EQ(centre(composer.render(0, plain).image), c.shown) << c.current << " " << c.asked;
    }
}

TEST_F(ComposerTest, IdentitiesNameOneImageOfOneEntry)
{
    png("red", Qt::red);
    CKeysComposer composer;
    composer.configure(config(72, LazyImages));
    auto action = make_action({{base("red")}});
    composer.assign(0, action, -1);

    const KeyImage first = composer.render(0, 0);
    EXPECT_TRUE(first.image.isNull());
    ASSERT_TRUE(first.render);
    EXPECT_EQ(first.identity.key, 0U);
    EXPECT_EQ(first.identity.serial, 1U);
    EXPECT_NE(first.identity.generation, 0U);
    EXPECT_EQ(composer.render(0, 0).identity, first.identity); // unchanged image, equal identity
    EXPECT_EQ(centre(first.render(first.identity)), QColor(Qt::red));

    // A new binding replaces the entry: the old identity yields the blank image.
    composer.assign(0, action, -1);
    const KeyImage second = composer.render(0, 0);
    EXPECT_EQ(second.identity.serial, 2U);
    EXPECT_EQ(centre(first.render(first.identity)).alpha(), 0);
    EXPECT_EQ(centre(second.render(second.identity)), QColor(Qt::red));

    // A new configuration makes every identity stale.
    composer.configure(config(72, LazyImages));
    EXPECT_EQ(centre(composer.imageFor(second.identity)).alpha(), 0);
}

TEST_F(ComposerTest, LazyAnswersOnlyForStaticKeys)
{
    png("red", Qt::red);
    CKeysComposer composer;
    composer.configure(config(72, LazyImages));
    auto action = make_action({{base("red")}});
    action->dynamic = QImage(72, 72, QImage::Format_ARGB32);
    action->dynamic->fill(Qt::yellow);
    composer.assign(0, action, -1);

    const KeyImage dynamic = composer.render(0, 0);
    EXPECT_FALSE(dynamic.image.isNull());
    EXPECT_EQ(dynamic.identity.generation, 0U);
    EXPECT_FALSE(dynamic.render);
    EXPECT_EQ(centre(dynamic.image), QColor(Qt::yellow));

    // A non-empty mask paints at once too.
    action->dynamic.reset();
    const KeyImage masked = composer.render(0, plain);
    EXPECT_FALSE(masked.render);
    EXPECT_EQ(centre(masked.image), QColor(Qt::red));
}

TEST_F(ComposerTest, Mask503ShowsOnlyTheStillImagesWithRoundedCorners)
{
    png("red", Qt::red);
    CKeysComposer composer;
    composer.configure(config(72, LazyImages));
    auto action = make_action({{base("red"), "TITLE"}});
    action->overlay = QImage(72, 72, QImage::Format_ARGB32);
    action->overlay->fill(Qt::blue);
    composer.assign(0, action, -1);
    QImage feedback(72, 72, QImage::Format_ARGB32);
    feedback.fill(Qt::green);
    ASSERT_TRUE(composer.setKeyImage(0, feedback, 0));

    const QImage full = composer.render(0, plain).image;
    EXPECT_EQ(centre(full), QColor(Qt::green));

    const KeyImage still = composer.render(0, 503);
    EXPECT_FALSE(still.render);
    EXPECT_EQ(pixel(still.image, 0, 0).alpha(), 0);        // corner cut away
    EXPECT_EQ(pixel(still.image, 36, 68), QColor(Qt::red)); // no title ink at the bottom
    for (int y = 50; y < 72; ++y)
        for (int x = 12; x < 60; ++x)
            ASSERT_EQ(pixel(still.image, x, y), QColor(Qt::red)) << x << "," << y;
}

TEST_F(ComposerTest, PressedLookScalesAndRoundsTheKey)
{
    png("red", Qt::red);
    CKeysComposer composer;
    Configuration c = config(72, LazyImages);
    c.scaledSize = QSize(60, 60);
    composer.configure(c);
    composer.assign(0, keep(make_action({{base("red")}})), -1);

    const QImage pressed = composer.render(0, 12).image;
    // The 72-pixel image area shrinks to 60 pixels about the centre: 6 pixels stay free each side.
    EXPECT_EQ(pixel(pressed, 4, 36).alpha(), 0);
    EXPECT_EQ(pixel(pressed, 8, 36), QColor(Qt::red));
    EXPECT_EQ(pixel(pressed, 67, 36).alpha(), 0);
    EXPECT_EQ(pixel(pressed, 36, 4).alpha(), 0);
    EXPECT_EQ(pixel(pressed, 7, 7).alpha(), 0); // rounded corner
    EXPECT_EQ(centre(pressed), QColor(Qt::red));

    // The key's own paint flags stand in for an empty mask, and outlive a new binding.
    ASSERT_TRUE(composer.setPaintFlags(0, 12));
    composer.assign(0, keep(make_action({{base("red")}})), -1);
    const KeyImage own = composer.render(0, 0);
    EXPECT_FALSE(own.render);
    EXPECT_EQ(own.image, pressed);
    composer.setPaintFlags(0, 0);
    EXPECT_TRUE(composer.render(0, 0).image.isNull()); // lazy again
}

TEST_F(ComposerTest, TheImageAreaIsCentredInALargerCanvas)
{
    png("red", Qt::red);
    struct Case {
        int canvas;
        double ratio;
    };
    for (const Case c : {Case{96, 1.0}, Case{96, 2.0}, Case{75, 1.0}}) {
        CKeysComposer composer;
        Configuration cfg = config(72);
        cfg.canvasSize = QSize(c.canvas, c.canvas);
        cfg.devicePixelRatio = c.ratio;
        composer.configure(cfg);
        auto action = keep(make_action({{base("red")}}));
        composer.assign(0, action, -1);
        const QImage image = composer.render(0, plain).image;
        ASSERT_EQ(image.width(), static_cast<int>(c.canvas * c.ratio));
        // Device pixels of the key area: from (canvas - 72) / 2 to that plus 72, times the ratio.
        const double from = (c.canvas - 72) / 2.0 * c.ratio;
        const double to = from + 72 * c.ratio;
        const int mid = image.height() / 2;
        EXPECT_EQ(pixel(image, static_cast<int>(std::floor(from)) - 1, mid).alpha(), 0) << c.canvas << " " << c.ratio;
        EXPECT_EQ(pixel(image, static_cast<int>(std::ceil(from)) + 1, mid), QColor(Qt::red));
        EXPECT_EQ(pixel(image, static_cast<int>(std::floor(to)) - 2, mid), QColor(Qt::red));
        EXPECT_EQ(pixel(image, static_cast<int>(std::ceil(to)), mid).alpha(), 0);
    }
}

TEST_F(ComposerTest, FeedbackImagesCoverTheKeyForTheirTime)
{
    png("red", Qt::red);
    CKeysComposer composer;
    composer.configure(config(72));
    composer.assign(0, keep(make_action({{base("red")}})), -1);
    QImage feedback(36, 36, QImage::Format_ARGB32); // stretched to the key
    feedback.fill(Qt::blue);

    ASSERT_TRUE(composer.setKeyImage(0, feedback, 0));
    EXPECT_EQ(pixel(composer.render(0, plain).image, 70, 70), QColor(Qt::blue));
    ASSERT_TRUE(composer.setKeyImage(0, feedback, 40));
    EXPECT_EQ(centre(composer.render(0, plain).image), QColor(Qt::blue));
    // Past its time the image no longer shows, even without a thread to clear it.
    EXPECT_TRUE(testsupport::wait_until([&] { return centre(composer.render(0, plain).image) == QColor(Qt::red); }));

    ASSERT_TRUE(composer.setKeyImage(0, feedback, 0));
    composer.assign(0, keep(make_action({{base("red")}})), -1); // a new binding drops the overlay
    EXPECT_EQ(centre(composer.render(0, plain).image), QColor(Qt::red));

    // A key without an action has the overlay layer, but nothing shows on it.
    composer.assign(1, nullptr, -1);
    EXPECT_TRUE(composer.setKeyImage(1, feedback, 0));
    EXPECT_EQ(centre(composer.render(1, plain).image).alpha(), 0);
    EXPECT_FALSE(composer.setKeyImage(2, feedback, 0));

    Configuration noOverlay = config(72, NoStillOverlay);
    composer.configure(noOverlay);
    composer.assign(0, keep(make_action()), -1);
    EXPECT_FALSE(composer.setKeyImage(0, feedback, 0));
}

TEST_F(ComposerTest, StyleOverridesRecolourEveryTitle)
{
    CKeysComposer composer;
    composer.configure(config(72));
    auto action = make_action({{"", "MMMM"}});
    composer.assign(0, action, -1);
    const QRect ink = ink_bounds(composer.render(0, plain).image);
    ASSERT_TRUE(ink.isValid());

    tcv::TitleStyle style = tcv::TitleStyle::defaults_for(1);
    style.color = "#00ff00";
    style.outline_thickness = 0;
    ASSERT_TRUE(composer.update_layers(0, style));
    const QImage green = composer.render(0, plain).image;
    const auto greenInk = [](const QImage &image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = pixel(image, x, y);
                count += c.alpha() > 200 && c.green() > 200 && c.red() < 80 && c.blue() < 80;
            }
        return count;
    };
    EXPECT_GT(greenInk(green), 0);
    // Without an outline nothing dark shows round the glyphs.
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 72; ++x) {
            const QColor c = pixel(green, x, y);
            ASSERT_FALSE(c.alpha() > 64 && c.green() < 100) << x << "," << y;
        }

    composer.assign(0, action, -1); // a new binding drops the override
    EXPECT_EQ(greenInk(composer.render(0, plain).image), 0);

    EXPECT_FALSE(composer.update_layers(5, style));
    composer.configure(config(72, NoDynTitles | NoStillTitles));
    composer.assign(0, action, -1);
    EXPECT_FALSE(composer.update_layers(0, style));
}

TEST_F(ComposerTest, SystemImagesCoverTheKeysOwnImages)
{
    png("red", Qt::red);
    const auto green = png("green", Qt::green);
    CKeysComposer composer;
    composer.configure(config(72));
    composer.assign(0, keep(make_action({{base("red")}})), -1);
    ASSERT_TRUE(composer.find_layer(0, green.string()));
    EXPECT_EQ(centre(composer.render(0, plain).image), QColor(Qt::green));
    ASSERT_TRUE(composer.find_layer(0, ""));
    EXPECT_EQ(centre(composer.render(0, plain).image), QColor(Qt::red));
    ASSERT_TRUE(composer.find_layer(0, (dir / "missing.png").string()));
    EXPECT_EQ(centre(composer.render(0, plain).image), QColor(Qt::red));
    EXPECT_FALSE(composer.find_layer(1, green.string()));

    composer.configure(config(72, NoStillImages));
    composer.assign(0, keep(make_action({{base("red")}})), -1);
    EXPECT_FALSE(composer.find_layer(0, green.string()));
}

TEST_F(ComposerTest, TheDeviceBackgroundIsSlicedPerKey)
{
    // Two keys of 100 image pixels side by side: yellow, then cyan.
    QImage background(200, 100, QImage::Format_ARGB32);
    background.fill(Qt::yellow);
    for (int y = 0; y < 100; ++y)
        for (int x = 100; x < 200; ++x)
            background.setPixelColor(x, y, Qt::cyan);
    const std::vector<QPoint> origins{{0, 0}, {100, 0}};

    struct Case {
        std::uint32_t flags;
        bool withAction;
        QColor key0;
        QColor key1;
    };
    const QColor none(0, 0, 0, 0);
    const std::vector<Case> cases{
        {0, false, Qt::yellow, Qt::cyan},
        {0, true, none, none},
        {BackgroundUnderActions, true, Qt::yellow, Qt::cyan},
    };
    for (const auto &c : cases) {
        CKeysComposer composer;
        composer.configure(config(72, c.flags));
        composer.setBackgroundImage(background, origins, QSize(100, 100));
        for (std::size_t key : {0u, 1u})
            composer.assign(key, c.withAction ? keep(make_action()) : nullptr, -1);
        const QImage k0 = composer.render(0, plain).image;
        const QImage k1 = composer.render(1, plain).image;
        EXPECT_EQ(k0.size(), QSize(72, 72));
        EXPECT_TRUE(near(pixel(k0, 70, 70), c.key0)) << c.flags << " " << c.withAction;
        EXPECT_TRUE(near(pixel(k1, 1, 1), c.key1)) << c.flags << " " << c.withAction;
    }

    // A key unit without area leaves the keys without background instead of scaling by infinity.
    CKeysComposer composer;
    composer.configure(config(72));
    composer.setBackgroundImage(background, origins, QSize(0, 100));
    composer.assign(0, nullptr, -1);
    EXPECT_EQ(centre(composer.render(0, plain).image).alpha(), 0);
}

TEST_F(ComposerTest, BuiltInIconsGetAnOutline)
{
    // A small opaque square in the middle of a transparent icon.
    QImage icon(72, 72, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    for (int y = 30; y < 42; ++y)
        for (int x = 30; x < 42; ++x)
            icon.setPixelColor(x, y, Qt::white);
    icon.save(QString::fromStdString((dir / "icon.png").string()));

    for (bool plugin : {false, true}) {
        CKeysComposer composer;
        composer.configure(config(72, OutlineBuiltins));
        auto action = make_action({{base("icon")}});
        action->plugin = plugin;
        composer.assign(0, action, -1);
        const QColor edge = pixel(composer.render(0, plain).image, 29, 29);
        if (plugin)
            EXPECT_EQ(edge.alpha(), 0);
        else
            EXPECT_TRUE(near(edge, QColor(30, 30, 30, 180), 2)) << edge.name(QColor::HexArgb).toStdString();
    }
}

TEST_F(ComposerTest, ProvidersOutliveTheirComposer)
{
    png("red", Qt::red);
    KeyImage kept;
    {
        CKeysComposer composer;
        composer.configure(config(72, LazyImages));
        composer.assign(0, keep(make_action({{base("red")}})), -1);
        kept = composer.render(0, 0);
        ASSERT_TRUE(kept.render);
    }
    const QImage late = kept.render(kept.identity);
    EXPECT_EQ(late.size(), QSize(72, 72));
    EXPECT_EQ(centre(late).alpha(), 0);
}
