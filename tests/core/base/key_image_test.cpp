#include <QDir>
#include <QLibraryInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRadialGradient>
#include <QResource>
#include <gtest/gtest.h>

#include "core/base/util/key_image.h"
#include "support/test_support.h"

using namespace tcv;

namespace {

QImage solid(int w, int h, const QColor &color, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(w, h, format);
    image.fill(color);
    return image;
}

QColor at(const QImage &image, int x, int y) { return image.pixelColor(x, y); }

// True when every channel is within the tolerance.
bool near(const QColor &a, const QColor &b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

} // namespace

TEST(KeyImageFit, SizesFollowTheKeyMultiples)
{
    const struct {
        int w, h, side;
        bool unchanged;
    } cases[] = {
        {144, 144, 144, true}, {288, 288, 288, true}, {100, 100, 72, false}, {200, 200, 144, false},
        {300, 300, 288, false}, {500, 500, 288, false}, {72, 72, 72, false}, {200, 100, 144, false},
        {100, 300, 288, false}, {80, 40, 72, false},
    };
    for (const auto &c : cases) {
        const QImage input = solid(c.w, c.h, Qt::red);
        const QImage fitted = image::fit_to_key_size(input, 72, Qt::blue);
        EXPECT_EQ(fitted.size(), QSize(c.side, c.side)) << c.w << "x" << c.h;
        EXPECT_EQ(fitted.cacheKey() == input.cacheKey(), c.unchanged) << c.w << "x" << c.h;
    }
}

TEST(KeyImageFit, ImagesArePlacedOnTheBackground)
{
    // 200 x 100 is scaled to 144 x 72 and drawn at (0, 36).
    const QImage wide = image::fit_to_key_size(solid(200, 100, Qt::red), 72, Qt::blue);
    EXPECT_EQ(at(wide, 72, 35), QColor(Qt::blue));
    EXPECT_EQ(at(wide, 72, 36), QColor(Qt::red));
    EXPECT_EQ(at(wide, 143, 107), QColor(Qt::red));
    EXPECT_EQ(at(wide, 72, 108), QColor(Qt::blue));

    // 50 x 30 is not scaled and is centred at (11, 21).
    const QImage small = image::fit_to_key_size(solid(50, 30, Qt::red), 72, Qt::blue);
    ASSERT_EQ(small.size(), QSize(72, 72));
    EXPECT_EQ(at(small, 10, 21), QColor(Qt::blue));
    EXPECT_EQ(at(small, 11, 20), QColor(Qt::blue));
    EXPECT_EQ(at(small, 11, 21), QColor(Qt::red));
    EXPECT_EQ(at(small, 60, 50), QColor(Qt::red));
    EXPECT_EQ(at(small, 61, 50), QColor(Qt::blue));
}

TEST(KeyImagePie, ShowsTheOverlayInsideTheSector)
{
    const QImage base = solid(100, 100, Qt::white, QImage::Format_RGB32);
    const QImage overlay = solid(100, 100, Qt::green);

    const QImage none = image::pie_overlay(base, overlay, 0);
    EXPECT_EQ(none.format(), QImage::Format_ARGB32);
    EXPECT_EQ(none, base.convertToFormat(QImage::Format_ARGB32));

    const QImage full = image::pie_overlay(base, overlay, 100);
    EXPECT_EQ(at(full, 50, 50), QColor(Qt::green));
    EXPECT_EQ(at(full, 50, 2), QColor(Qt::green));
    EXPECT_EQ(at(full, 1, 1), QColor(Qt::white));
    EXPECT_EQ(at(full, 98, 98), QColor(Qt::white));

    // A quarter runs clockwise from twelve to three o'clock.
    const QImage quarter = image::pie_overlay(base, overlay, 25);
    EXPECT_EQ(at(quarter, 75, 25), QColor(Qt::green));
    EXPECT_EQ(at(quarter, 25, 25), QColor(Qt::white));
    EXPECT_EQ(at(quarter, 75, 75), QColor(Qt::white));
    EXPECT_EQ(at(base, 75, 25), QColor(Qt::white)) << "the input is not touched";
}

TEST(KeyImageProgressRing, DrawsCircleAndClockwiseArc)
{
    const QImage ring = image::progress_ring(QSize(72, 72), 50);
    ASSERT_EQ(ring.size(), QSize(72, 72));
    const QColor shade(0, 0, 0, 128);
    const QColor grey(217, 217, 217);
    const QColor blue(0, 102, 255);

    EXPECT_EQ(at(ring, 36, 36), shade);
    EXPECT_EQ(at(ring, 2, 2), shade);
    // The circle has diameter 54 around the centre and pens 6 pixels wide: radius 24 to 30.
    EXPECT_TRUE(near(at(ring, 63, 40), blue)) << "right half is done";
    EXPECT_TRUE(near(at(ring, 9, 40), grey)) << "left half is not";
    EXPECT_TRUE(near(at(ring, 36, 63), blue));
    EXPECT_EQ(at(ring, 36 + 32, 40), shade);
    EXPECT_EQ(at(ring, 36 + 22, 40), shade);
    EXPECT_EQ(at(ring, 36 - 22, 40), shade);

    const QImage empty = image::progress_ring(QSize(72, 72), 0);
    EXPECT_TRUE(near(at(empty, 63, 40), grey));
}

TEST(KeyImageRounded, ClipsCornersAndDrawsOptionalBorder)
{
    QImage input = solid(40, 40, Qt::red);
    input.setDevicePixelRatio(2);

    EXPECT_TRUE(rounded_image(QImage(), 5, 2, Qt::green).isNull());
    for (const auto &[width, color] : {std::pair<qreal, QColor>{0, Qt::green}, {4, QColor()}}) {
        const QImage plain = rounded_image(input, 6, width, color);
        EXPECT_EQ(plain.size(), input.size());
        EXPECT_EQ(plain.devicePixelRatio(), 2);
        EXPECT_EQ(at(plain, 0, 0).alpha(), 0);
        EXPECT_EQ(at(plain, 20, 0), QColor(Qt::red));
        EXPECT_EQ(at(plain, 20, 20), QColor(Qt::red));
    }

    const QImage framed = rounded_image(input, 6, 2, Qt::green);
    EXPECT_EQ(at(framed, 20, 1), QColor(Qt::green));
    EXPECT_EQ(at(framed, 20, 20), QColor(Qt::red));
    EXPECT_EQ(at(framed, 0, 0).alpha(), 0);
}

TEST(KeyImageGradient, PaintsTheGradientOverTheImage)
{
    QLinearGradient linear(0, 0, 1, 1);
    linear.setColorAt(0, Qt::red);
    linear.setColorAt(1, Qt::blue);
    const QImage base = solid(20, 20, Qt::white, QImage::Format_RGB32);

    const QImage painted = image::make_gradient_brush(base, linear);
    EXPECT_TRUE(painted.hasAlphaChannel());
    EXPECT_TRUE(near(at(painted, 0, 0), Qt::red, 20));
    EXPECT_TRUE(near(at(painted, 19, 19), Qt::blue, 20));
    EXPECT_EQ(at(base, 0, 0), QColor(Qt::white));

    QRadialGradient radial(0, 0, 1);
    radial.setColorAt(0, Qt::green);
    radial.setColorAt(1, Qt::black);
    const QImage round = image::make_gradient_brush(base, radial);
    EXPECT_TRUE(near(at(round, 9, 9), Qt::green, 30));
    EXPECT_TRUE(near(at(round, 0, 0), Qt::black, 8)) << "beyond the radius of 10";
    EXPECT_LT(at(round, 0, 9).green(), at(round, 5, 9).green());

    const QImage same = image::make_gradient_brush(base, QGradient());
    EXPECT_EQ(same.cacheKey(), base.cacheKey());
}

TEST(KeyImageEdgeColors, PicksTheWeightiestColourPerSide)
{
    const auto stripes = [](std::initializer_list<QColor> columns) {
        QImage image(int(columns.size()), 4, QImage::Format_ARGB32);
        int x = 0;
        for (const QColor &c : columns) {
            for (int y = 0; y < image.height(); ++y)
                image.setPixelColor(x, y, c);
            ++x;
        }
        return image;
    };

    const image::EdgeColors none = image::edge_colors(solid(8, 8, Qt::transparent));
    EXPECT_FALSE(none.left.isValid());
    EXPECT_FALSE(none.right.isValid());
    EXPECT_FALSE(none.overall.isValid());
    EXPECT_FALSE(image::edge_colors(QImage()).overall.isValid());

    // Three columns wide: one column per side; equal weights tie to the lower bin (blue).
    const image::EdgeColors narrow = image::edge_colors(stripes({Qt::red, Qt::green, Qt::blue}));
    EXPECT_EQ(narrow.left, QColor(Qt::red));
    EXPECT_EQ(narrow.right, QColor(Qt::blue));
    EXPECT_EQ(narrow.overall, QColor(Qt::blue));

    // Eight columns: two per side, the column at the edge weighs more than the one inside.
    const image::EdgeColors wide = image::edge_colors(
        stripes({Qt::red, Qt::green, Qt::white, Qt::white, Qt::white, Qt::white, Qt::yellow, Qt::blue}));
    EXPECT_EQ(wide.left, QColor(Qt::red));
    EXPECT_EQ(wide.right, QColor(Qt::blue));

    // Neighbouring bins are averaged by weight: 255 and 224 of red in equal amounts.
    const image::EdgeColors blended =
        image::edge_colors(stripes({QColor(255, 0, 0), QColor(255, 0, 0), QColor(224, 0, 0), QColor(224, 0, 0)}));
    EXPECT_EQ(blended.left, QColor(255, 0, 0)) << "left column alone";
    EXPECT_EQ(blended.right, QColor(224, 0, 0));
    EXPECT_EQ(blended.overall.green(), 0);
    EXPECT_GT(blended.overall.red(), 224);
    EXPECT_LT(blended.overall.red(), 255);
}

TEST(KeyImageLetterbox, CentresTheScaledImage)
{
    const QImage boxed = image::letterbox(solid(100, 50, Qt::red), QSize(72, 72), Qt::blue, QImage::Format_RGB888);
    ASSERT_EQ(boxed.size(), QSize(72, 72));
    EXPECT_EQ(boxed.format(), QImage::Format_RGB888);
    EXPECT_EQ(at(boxed, 36, 17), QColor(Qt::blue));
    EXPECT_EQ(at(boxed, 36, 18), QColor(Qt::red));
    EXPECT_EQ(at(boxed, 36, 53), QColor(Qt::red));
    EXPECT_EQ(at(boxed, 36, 54), QColor(Qt::blue));

    const QImage ready = solid(72, 72, Qt::red, QImage::Format_RGB888);
    EXPECT_EQ(image::letterbox(ready, QSize(72, 72), Qt::blue, QImage::Format_RGB888).cacheKey(), ready.cacheKey());
    EXPECT_TRUE(image::letterbox(QImage(), QSize(72, 72), Qt::blue, QImage::Format_RGB888).isNull());

    const QImage indexed = image::letterbox(solid(10, 10, Qt::red), QSize(20, 10), Qt::blue, QImage::Format_Indexed8);
    EXPECT_EQ(indexed.format(), QImage::Format_Indexed8);
    EXPECT_EQ(at(indexed, 10, 5), QColor(Qt::red));
    EXPECT_EQ(at(indexed, 0, 5), QColor(Qt::blue));
}

TEST(KeyImageOutline, DrawsTheTintedShapeAtDiagonalOffsetsOnly)
{
    QImage dot = solid(5, 5, Qt::transparent);
    dot.setPixelColor(2, 2, QColor(10, 20, 30, 128));
    const QColor tint(200, 100, 50, 255);

    const QImage none = image::outline_layer(dot, tint, 0);
    EXPECT_EQ(none.format(), QImage::Format_RGBA8888);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(at(none, x, y).alpha(), 0);

    const QImage layer = image::outline_layer(dot, tint, 1);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            const bool diagonal = std::abs(x - 2) == 1 && std::abs(y - 2) == 1;
            const QColor c = at(layer, x, y);
            if (diagonal) {
                EXPECT_NEAR(c.alpha(), 128, 1) << x << "," << y;
                EXPECT_TRUE(near(QColor(c.red(), c.green(), c.blue()), QColor(200, 100, 50), 2)) << x << "," << y;
            } else {
                EXPECT_EQ(c.alpha(), 0) << x << "," << y;
            }
        }
    }

    // A half-transparent tint on a half-transparent pixel multiplies the two.
    const QImage faint = image::outline_layer(dot, QColor(200, 100, 50, 128), 1);
    EXPECT_NEAR(at(faint, 1, 1).alpha(), 64, 1);
}

TEST(KeyImageStatusSymbol, LoadsTheFourSymbolsOnceFromTheResources)
{
    const struct {
        image::symbol_kind kind;
        bool double_resolution;
        QSize size;
    } cases[] = {{image::symbol_kind::ok, false, {72, 72}},
                 {image::symbol_kind::ok, true, {144, 144}},
                 {image::symbol_kind::alert, false, {72, 72}},
                 {image::symbol_kind::alert, true, {144, 144}}};
    for (const auto &c : cases) {
        const QImage first = image::status_symbol(c.kind, c.double_resolution);
        EXPECT_EQ(first.size(), c.size);
        EXPECT_EQ(image::status_symbol(c.kind, c.double_resolution).cacheKey(), first.cacheKey())
            << "loaded once and kept";
    }
    EXPECT_NE(image::status_symbol(image::symbol_kind::ok, false).pixel(36, 20),
              image::status_symbol(image::symbol_kind::alert, false).pixel(36, 20));
}
