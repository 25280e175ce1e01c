// The fast box-blur approximation of a Gaussian and the effect pipeline.
#include <gtest/gtest.h>

#include <QPainter>

#include "render/feedback/effect_pipeline.h"
#include "render/feedback/fast_blur.h"
#include "feedback_test_support.h"

using feedbacktest::val;

namespace {

std::vector<unsigned char> blurRow(std::vector<unsigned char> row, int r)
{
    std::vector<unsigned char> out(row.size(), 7);
    horizontal_blur(row.data(), out.data(), static_cast<int>(row.size()), 1, 1, r);
    return out;
}

QImage square(int side, const QColor &color)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// The square in the middle of a transparent image with room around it.
QImage framed(int side, int margin, const QColor &color)
{
    QImage image(side + 2 * margin, side + 2 * margin, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(margin, margin, side, side, color);
    return image;
}

// The pixel at a point given in the coordinates of the image the effect was applied to.
QColor at(const EffectResult &result, int x, int y)
{
    return result.image.pixelColor(QPoint(x, y) - result.offset);
}

std::string errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(FeedbackBlur, BoxPassMirrorsAtTheEdgesAndRounds)
{
    using Row = std::vector<unsigned char>;
    EXPECT_EQ(blurRow({0, 0, 255, 0, 0}, 1), (Row{0, 85, 85, 85, 0}));
    EXPECT_EQ(blurRow({255, 0, 0, 0, 0}, 1), (Row{85, 85, 0, 0, 0}));
    EXPECT_EQ(blurRow({1, 0, 0}, 1)[1], 0);  // sum 1 -> 0
    EXPECT_EQ(blurRow({1, 0, 1}, 1)[1], 1);  // sum 2 -> 1
    // position 0 with r = 2 reads 2, 1, 0, 1, 2
    EXPECT_EQ(blurRow({10, 20, 40, 0, 0}, 2)[0], (40 + 20 + 10 + 20 + 40 + 2) / 5);
    // a window wider than the row keeps mirroring: -4..4 read 0,1,2,1,0,1,2,1,0
    EXPECT_EQ(blurRow({1, 10, 100}, 4)[0], 27);
    // a one-pixel row can only read its pixel
    EXPECT_EQ(blurRow({90}, 3)[0], 90);
}

TEST(FeedbackBlur, RadiiTranspositionAndUnsupportedCases)
{
    const struct {
        double radius;
        std::vector<int> radii;
    } cases[] = {{1, {0, 0, 0}}, {3, {0, 0, 1}}, {4, {1, 1, 1}}, {6, {1, 1, 2}},
                 {8, {2, 2, 3}}, {10, {3, 3, 3}}, {20, {6, 6, 7}}};
    for (const auto &c : cases)
        EXPECT_EQ(gaussian_box_radii(static_cast<float>(c.radius / 3.0), 3), c.radii) << c.radius;

    const unsigned char in[] = {'a', 'b', 'c', 'd', 'e', 'f'};
    unsigned char out[6] = {};
    flip_block(in, out, 3, 2, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 6), "adbecf");

    unsigned char untouched[6] = {1, 1, 1, 1, 1, 1};
    flip_block(in, untouched, 3, 2, 0);
    horizontal_blur(in, untouched, 3, 2, 5, 1);
    unsigned char *a = const_cast<unsigned char *>(in), *b = untouched;
    fast_gaussian_blur(a, b, 3, 2, 1, 11, 1.0f);
    EXPECT_EQ(std::vector<unsigned char>(untouched, untouched + 6), std::vector<unsigned char>(6, 1));
}

TEST(FeedbackBlur, BlurImageKeepsSmallRadiiAndFlatImages)
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 30));
    image.setPixel(2, 2, qRgb(250, 0, 0));
    const QImage same = blurImage(image, true, 0.5);
    EXPECT_EQ(same.format(), QImage::Format_RGB32);
    EXPECT_EQ(same, image);
    const QImage radiusOne = blurImage(image, true, 1.0);
    EXPECT_EQ(radiusOne.format(), QImage::Format_ARGB32);
    EXPECT_EQ(radiusOne, image.convertToFormat(QImage::Format_ARGB32));

    QImage flat(40, 30, QImage::Format_ARGB32);
    flat.fill(QColor(12, 34, 56, 78));
    EXPECT_EQ(blurImage(flat, true, 12.0), flat);
    const QImage spread = blurImage(radiusOne, false, 9.0);
    EXPECT_LT(qRed(spread.pixel(2, 2)), 250);
    EXPECT_GT(qRed(spread.pixel(4, 2)), 10);
}

TEST(FeedbackEffects, ResolverReportsItsErrorsInOrder)
{
    const QVariantMap effects = feedbacktest::doc(R"({
        "self": {"effect": "outline", "input": "self"},
        "a": {"effect": "outline", "input": "b"}, "b": {"effect": "outline", "input": "a"},
        "typeless": {"input": null}, "odd": {"effect": "Outline"},
        "badin": {"effect": "outline", "input": 3},
        "dark": {"effect": "monochrome", "options": {"darker": 1.5}},
        "thin": {"effect": "outline", "options": {"thickness": -1}},
        "shift": {"effect": "drop", "options": {"offset": [1, 2, 3]}},
        "zero": {"effect": "drop", "options": {"offset": 0}},
        "blurry": {"effect": "blur", "options": {"radius": 0}},
        "tint": {"effect": "monochrome", "options": {"color": [1]}}})");
    const struct {
        QVariant source;
        const char *error;
    } cases[] = {
        {val("3"), "nonsense source of effect element"},
        {val("\"self\""), "loop in source of effect elements"},
        {val("\"a\""), "loop in source of effect elements"},
        {val("\"missing\""), "nonsense pipeline element"},
        {val("\"typeless\""), "nonsense type of pipeline element"},
        {val("\"odd\""), "nonsense type of pipeline element"},
        {val("\"badin\""), "nonsense source of effect element"},
        {val("\"dark\""), "nonsense darker value of 'monochrome' effect"},
        {val("\"thin\""), "nonsense thickness value of 'outline' effect"},
        {val("\"shift\""), "nonsense offset value of 'dropShadow' effect"},
        {val("\"zero\""), "nonsense offset value of 'dropShadow' effect"},
        {val("\"blurry\""), "nonsense radius value of 'blur' effect"},
        {val("\"tint\""), "nonsense color of 'monochrome' effect"},
    };
    for (const auto &c : cases) {
        CEffectPipeline pipeline(square(4, Qt::white), effects);
        EXPECT_EQ(errorOf([&] { pipeline.resolve(c.source); }), c.error);
    }
}

TEST(FeedbackEffects, MonochromeAndOutlineRenderers)
{
    QImage source(2, 1, QImage::Format_ARGB32);
    source.fill(Qt::transparent);
    {
        QPainter p(&source);
        p.fillRect(0, 0, 1, 1, QColor(200, 100, 50));
        p.fillRect(1, 0, 1, 1, QColor(255, 255, 255, 128));
    }
    const QImage copy = renderMonochrome(source, QColor(), 255).image;
    EXPECT_EQ(copy.pixel(0, 0), qRgb(200, 100, 50));
    const QImage red = renderMonochrome(source, QColor(255, 0, 0), 255).image;
    const int grey = (11 * 200 + 16 * 100 + 5 * 50) >> 5;
    EXPECT_EQ(red.pixel(0, 0), qRgb(grey, 0, 0));
    const QImage black = renderMonochrome(source, QColor(), 0).image;
    EXPECT_EQ(black.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(qAlpha(black.pixel(1, 0)), 128);

    const EffectResult none = renderOutline(source, Qt::red, 0);
    EXPECT_EQ(none.image.size(), QSize(2, 1));
    EXPECT_EQ(none.offset, QPoint(0, 0));
    EXPECT_EQ(qAlpha(none.image.pixel(0, 0)), 0);
    const EffectResult one = renderOutline(square(3, Qt::white), QColor(), 1);
    EXPECT_EQ(one.image.size(), QSize(5, 5));
    EXPECT_EQ(one.offset, QPoint(-1, -1));
    const QImage ring = one.image;
    EXPECT_EQ(ring.pixel(0, 0), qRgb(0, 0, 0)); // an invalid colour reads as opaque black
    EXPECT_EQ(qAlpha(ring.pixel(2, 0)), 255);   // diagonal copies only, but they cover the edge
}

TEST(FeedbackEffects, ResultsAreCachedAndOffsetsAccumulate)
{
    const QVariantMap effects = feedbacktest::doc(R"({
        "outer": {"effect": "outline", "input": "inner", "options": {"thickness": 2}},
        "inner": {"effect": "outline", "options": {"thickness": 3, "color": "nosuchcolour"}}})");
    CEffectPipeline pipeline(square(4, Qt::white), effects);
    const EffectResult &outer = pipeline.resolve("outer");
    EXPECT_EQ(outer.offset, QPoint(-5, -5));
    EXPECT_EQ(outer.image.size(), QSize(14, 14));
    EXPECT_EQ(&pipeline.resolve("outer"), &outer);
    EXPECT_EQ(pipeline.resolve(val("null")).offset, QPoint(0, 0));

    QImage canvas(20, 20, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    CEffectPipeline::draw(painter, square(4, Qt::white),
                          feedbacktest::doc(R"({"effects": {}, "pipeline": [null, "missing", null]})"),
                          QPoint(8, 8));
    painter.end();
    const QImage &drawn = canvas;
    EXPECT_EQ(drawn.pixel(9, 9), qRgb(255, 255, 255)); // drawn before the error
    EXPECT_EQ(drawn.pixel(2, 2), qRgb(0, 0, 0));
}

TEST(FeedbackEffects, ShadowGlowBlurAndColorizeRenderOnImages)
{
    // A black 10 x 10 square at (0, 0)..(9, 9) of the input.
    const QImage shape = square(10, Qt::black);

    const EffectResult shadow = renderDropShadow(square(10, Qt::white), QColor(0, 0, 255, 200),
                                                 QPointF(4, 4), 4.0);
    EXPECT_EQ(shadow.offset, QPoint(-8, -8));
    EXPECT_EQ(shadow.image.size(), QSize(26, 26));
    EXPECT_EQ(at(shadow, 5, 5), QColor(Qt::white));   // the shape stays on top
    const QColor below = at(shadow, 10, 10);          // under the moved shape only
    EXPECT_NEAR(below.alpha(), 200, 20);
    EXPECT_EQ(below.red(), 0);
    EXPECT_NEAR(below.blue(), 255, 3);
    EXPECT_EQ(at(shadow, -4, -4).alpha(), 0);         // the other side of the shape
    EXPECT_GT(at(shadow, 14, 14).alpha(), 0);         // softened past the moved edge
    EXPECT_LT(at(shadow, 14, 14).alpha(), below.alpha());

    const EffectResult glow = renderGlow(shape, Qt::red, 2, 4.0);
    EXPECT_EQ(glow.offset, QPoint(-4, -4));
    EXPECT_EQ(glow.image.size(), QSize(18, 18));
    for (const QPoint p : {QPoint(-2, 5), QPoint(11, 5), QPoint(5, -2), QPoint(5, 11)}) {
        const QColor c = at(glow, p.x(), p.y());
        EXPECT_GT(c.alpha(), 40) << p.x() << "," << p.y();
        EXPECT_GE(c.red(), 250) << p.x() << "," << p.y(); // the colour, not the black shape
        EXPECT_EQ(c.green(), 0) << p.x() << "," << p.y();
    }
    EXPECT_LT(at(glow, -4, -4).alpha(), at(glow, -2, 5).alpha()); // fading with the distance

    const EffectResult soft = renderBlur(framed(10, 0, Qt::white), 4.0);
    EXPECT_EQ(soft.offset, QPoint(-4, -4));
    EXPECT_EQ(soft.image.size(), QSize(18, 18));
    const QColor outside = at(soft, -1, 5), inside = at(soft, 0, 5);
    EXPECT_GT(outside.alpha(), 20);  // the edge spreads outward...
    EXPECT_LT(inside.alpha(), 240);  // ...and softens inward
    EXPECT_GT(at(soft, 5, 5).alpha(), 250);
    EXPECT_GE(outside.red(), 250);   // a white edge fades out, it does not turn grey
    EXPECT_EQ(at(soft, -4, -4).alpha(), 0);

    const QImage grey = square(1, QColor(128, 128, 128));
    const QColor full = renderColorize(grey, Qt::red, 1.0).image.pixelColor(0, 0);
    const QColor half = renderColorize(grey, Qt::red, 0.5).image.pixelColor(0, 0);
    EXPECT_EQ(full.red(), 255); // screened: the grey lightened towards the colour
    EXPECT_NEAR(full.green(), 128, 1);
    EXPECT_NEAR(half.red(), 192, 2);
    EXPECT_NEAR(half.green(), 128, 1);
    EXPECT_EQ(renderColorize(framed(1, 1, Qt::black), Qt::red, 1.0).image.pixel(0, 0), 0u);
}

TEST(FeedbackEffects, PipelineOffsetsMakeRoomForTheSpread)
{
    const QVariantMap effects = feedbacktest::doc(R"({
        "shadow": {"effect": "drop"}, "glow": {"effect": "glow", "options": {"radius": 2.5}},
        "soft": {"effect": "blur", "options": {"radius": 2}, "input": "line"},
        "line": {"effect": "outline", "options": {"thickness": 3}},
        "tint": {"effect": "colorize", "options": {"color": "#00ff00", "strength": 0.5}}})");
    CEffectPipeline pipeline(square(10, Qt::white), effects);
    const EffectResult &shadow = pipeline.resolve("shadow");
    EXPECT_EQ(shadow.offset, QPoint(-3, -3));
    EXPECT_EQ(shadow.image.size(), QSize(16, 16));
    EXPECT_EQ(pipeline.resolve("glow").offset, QPoint(-3, -3));
    EXPECT_EQ(pipeline.resolve("soft").offset, QPoint(-5, -5));
    EXPECT_EQ(pipeline.resolve("tint").image.size(), QSize(10, 10));
}
