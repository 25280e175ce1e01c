// The fast box-blur approximation of a Gaussian and the effect pipeline.
#include <gtest/gtest.h>

#include <QApplication>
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

QPixmap square(int side, const QColor &color)
{
    QPixmap pixmap(side, side);
    pixmap.fill(color);
    return pixmap;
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
    QPixmap source(2, 1);
    source.fill(Qt::transparent);
    {
        QPainter p(&source);
        p.fillRect(0, 0, 1, 1, QColor(200, 100, 50));
        p.fillRect(1, 0, 1, 1, QColor(255, 255, 255, 128));
    }
    const QImage copy = renderMonochrome(source, QColor(), 255).pixmap.toImage();
    EXPECT_EQ(copy.pixel(0, 0), qRgb(200, 100, 50));
    const QImage red = renderMonochrome(source, QColor(255, 0, 0), 255).pixmap.toImage();
    const int grey = (11 * 200 + 16 * 100 + 5 * 50) >> 5;
    EXPECT_EQ(red.pixel(0, 0), qRgb(grey, 0, 0));
    const QImage black = renderMonochrome(source, QColor(), 0).pixmap.toImage();
    EXPECT_EQ(black.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(qAlpha(black.pixel(1, 0)), 128);

    const EffectResult none = renderOutline(source, Qt::red, 0);
    EXPECT_EQ(none.pixmap.size(), QSize(2, 1));
    EXPECT_EQ(none.offset, QPoint(0, 0));
    EXPECT_EQ(qAlpha(none.pixmap.toImage().pixel(0, 0)), 0);
    const EffectResult one = renderOutline(square(3, Qt::white), QColor(), 1);
    EXPECT_EQ(one.pixmap.size(), QSize(5, 5));
    EXPECT_EQ(one.offset, QPoint(-1, -1));
    const QImage ring = one.pixmap.toImage();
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
    EXPECT_EQ(outer.pixmap.size(), QSize(14, 14));
    EXPECT_EQ(&pipeline.resolve("outer"), &outer);
    EXPECT_EQ(pipeline.resolve(val("null")).offset, QPoint(0, 0));

    QPixmap canvas(20, 20);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    CEffectPipeline::draw(painter, square(4, Qt::white),
                          feedbacktest::doc(R"({"effects": {}, "pipeline": [null, "missing", null]})"),
                          QPoint(8, 8));
    painter.end();
    const QImage drawn = canvas.toImage();
    EXPECT_EQ(drawn.pixel(9, 9), qRgb(255, 255, 255)); // drawn before the error
    EXPECT_EQ(drawn.pixel(2, 2), qRgb(0, 0, 0));
}

TEST(FeedbackEffects, GraphicsEffectsNeedTheWidgetApplication)
{
    const QVariantMap effects = feedbacktest::doc(R"({
        "shadow": {"effect": "drop"}, "glow": {"effect": "glow", "options": {"radius": 2.5}},
        "soft": {"effect": "blur", "options": {"radius": 2}, "input": "line"},
        "line": {"effect": "outline", "options": {"thickness": 3}}})");
    CEffectPipeline pipeline(square(10, Qt::white), effects);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // Without one the effect is refused instead of crashing the render thread.
        EXPECT_EQ(errorOf([&] { pipeline.resolve("shadow"); }),
                  "graphics effects need the widget application");
        return;
    }
    const EffectResult &shadow = pipeline.resolve("shadow");
    EXPECT_EQ(shadow.offset, QPoint(-3, -3));
    EXPECT_EQ(shadow.pixmap.size(), QSize(16, 16));
    EXPECT_EQ(pipeline.resolve("glow").offset, QPoint(-3, -3));
    EXPECT_EQ(pipeline.resolve("soft").offset, QPoint(-5, -5));
}
