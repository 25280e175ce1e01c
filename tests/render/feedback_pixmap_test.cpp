// The image element: sources, placement, overlays, tint and effect pipelines.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>

#include "feedback_test_support.h"
#include "render/feedback/layout_view.h"
#include "render/feedback/pixmap_element.h"
#include "tests/support/test_support.h"

using feedbacktest::val;
using E = FeedbackCodes;

namespace {

QImage solid(int w, int h, const QColor &color, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(w, h, format);
    image.fill(color);
    return image;
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Pixmap {
    FeedbackLayoutView view;
    CPixmapElement *element = nullptr;

    explicit Pixmap(const QRect &rect, const QSize &size = {100, 100}) : view(size, {0, 0, 0, 0})
    {
        view.addElement(1, "pixmap", rect, 1);
        element = static_cast<CPixmapElement *>(view.findElement(1)->element());
    }
    E::error_t set(const char *key, const QVariant &value) { return view.setElementProperty(1, value, key); }
    E::error_t value(const QVariant &value) { return view.setElementValue(1, value); }
    QImage paint() { return view.renderRange(QRect(QPoint(0, 0), view.size()), INT_MAX, 0, Qt::black).first; }
};

} // namespace

TEST(FeedbackPixmap, ModeWordsAndNumbers)
{
    Pixmap p(QRect(0, 0, 10, 10));
    const struct {
        const char *json;
        E::error_t result;
        int mode;
    } cases[] = {
        {"\"left\"", E::eSuccess, 1},           {"\"fill, top\"", E::eSuccess, 20},
        {"\"center,right\"", E::eSuccess, 15},  {"\"aspectFit,left\"", E::eSuccess, 33},
        {"\"Left\"", E::eNonsense, 33},         {"\"\"", E::eNonsense, 33},
        {"\"left,,top\"", E::eNonsense, 33},    {"3", E::eSuccess, 3},
        {"-1", E::eNonsense, 3},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(p.set("mode", val(c.json)), c.result) << c.json;
        EXPECT_EQ(p.element->mode(), c.mode) << c.json;
    }
}

TEST(FeedbackPixmap, SourcesFromPathsDataUrlsAndImages)
{
    testsupport::TempDir dir;
    const QImage red = solid(4, 4, Qt::red);
    testsupport::write_file(dir / "icons/a.png", png(red).toStdString());
    Pixmap p(QRect(0, 0, 20, 20));
    p.set("basepath", QString::fromStdString(dir.path().string()));

    EXPECT_EQ(p.element->acceptValue("icons/a.png"), E::eSuccess);
    EXPECT_EQ(p.element->image().size(), QSize(20, 20)); // loaded at the drawn size (fill)
    EXPECT_EQ(p.element->acceptValue(QString::fromStdString((dir / "icons/a.png").string())),
              E::eSuccess);
    EXPECT_EQ(p.element->acceptValue(""), E::eAccepted);
    EXPECT_FALSE(p.element->image().isNull());
    EXPECT_EQ(p.element->acceptValue("icons/missing.png"), E::eInvalidImage);
    EXPECT_EQ(p.element->acceptValue(val("7")), E::eNonsense);
    EXPECT_EQ(p.element->acceptValue(QVariant::fromValue(solid(3, 3, Qt::blue))), E::eSuccess);
    EXPECT_EQ(p.element->image().size(), QSize(3, 3));

    const QString url = "data:image/png;base64," + QString::fromLatin1(png(red).toBase64());
    EXPECT_EQ(p.value(url), E::eSuccess);
    EXPECT_EQ(p.paint().pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(p.value(val("null")), E::eSuccess);
    EXPECT_TRUE(p.element->image().isNull());

    // An SVG data URL takes the fill colour; without one it is read as it is.
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                           R"(<rect width="10" height="10" fill="#00ff00"/></svg>)";
    const QString svgUrl = "data:image/svg+xml;base64," + QString::fromLatin1(svg.toBase64());
    EXPECT_EQ(p.value(svgUrl), E::eSuccess);
    EXPECT_EQ(p.paint().pixel(10, 10), qRgb(0, 255, 0));
    p.set("fill_c", val("\"#0000ff\""));
    EXPECT_EQ(p.value(svgUrl), E::eSuccess);
    EXPECT_EQ(p.paint().pixel(10, 10), qRgb(0, 0, 255));
}

TEST(FeedbackPixmap, PlacementByAlignmentAndScaling)
{
    Pixmap p(QRect(0, 0, 100, 100));
    p.value(QVariant::fromValue(solid(200, 100, Qt::white)));
    p.set("mode", val("\"aspectFit\""));
    QImage image = p.paint();
    EXPECT_EQ(image.pixel(50, 24), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(50, 25), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(50, 74), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(50, 75), qRgb(0, 0, 0));

    p.value(QVariant::fromValue(solid(20, 10, Qt::white)));
    p.set("mode", val("\"left\""));
    image = p.paint();
    EXPECT_EQ(image.pixel(0, 50), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(20, 50), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(5, 44), qRgb(0, 0, 0)); // vertically centred: rows 45..54
    EXPECT_EQ(image.pixel(5, 45), qRgb(255, 255, 255));
    p.set("mode", val("\"right,bottom\""));
    image = p.paint();
    EXPECT_EQ(image.pixel(99, 99), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(79, 99), qRgb(0, 0, 0));
}

TEST(FeedbackPixmap, OutlineFollowsTheOpaqueShapeOnly)
{
    Pixmap p(QRect(0, 0, 40, 40));
    p.set("outline_w", val("4"));
    p.set("outline_c", val("\"#ff0000\""));
    // Without an alpha channel: no outline, and the image is not shrunk.
    p.value(QVariant::fromValue(solid(40, 40, Qt::white, QImage::Format_RGB32)));
    EXPECT_EQ(p.paint().pixel(1, 20), qRgb(255, 255, 255));
    // A pixmap keeps its alpha channel only when some pixel is not opaque.
    QImage shaped = solid(40, 40, Qt::white);
    shaped.setPixel(0, 0, qRgba(0, 0, 0, 0));
    p.value(QVariant::fromValue(shaped));
    const QImage image = p.paint();
    EXPECT_EQ(image.pixel(1, 20), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(20, 20), qRgb(255, 255, 255));
}

TEST(FeedbackPixmap, OverlaysAreCentredAndColoured)
{
    Pixmap p(QRect(0, 0, 100, 60));
    p.set("outline_w", val("5"));
    p.value(QVariant::fromValue(solid(100, 60, Qt::black, QImage::Format_RGB32)));
    EXPECT_EQ(p.set("overlay", val("\"crossed\"")), E::eSuccess);
    EXPECT_EQ(p.element->overlay().size(), QSize(50, 50));
    QImage image = p.paint();
    EXPECT_EQ(image.pixel(50, 30), qRgb(0xff, 0x2a, 0x2a)); // where the two lines cross

    EXPECT_EQ(p.set("overlay", val(R"({"overlay": "no-parking", "fill": "#0000ff"})")), E::eSuccess);
    image = p.paint();
    EXPECT_EQ(image.pixel(45, 25), qRgb(0, 0, 255)); // the disc inside the ring
    EXPECT_EQ(p.set("overlay", val("\"no-parking\"")), E::eSuccess);
    EXPECT_EQ(p.paint().pixel(45, 25), qRgb(255, 0, 0));
    EXPECT_EQ(p.set("overlay", val("\"missing.png\"")), E::eInvalidImage);
    EXPECT_EQ(p.set("overlay", val("null")), E::eSuccess);
    EXPECT_TRUE(p.element->overlay().isNull());
}

TEST(FeedbackPixmap, TintAndDarkening)
{
    Pixmap p(QRect(0, 0, 10, 10));
    EXPECT_EQ(p.set("effect", val(R"({"darker": true})")), E::eSuccess);
    EXPECT_EQ(p.element->darker(), 128);
    EXPECT_EQ(p.set("effect", val(R"({"darker": 0.5})")), E::eSuccess);
    EXPECT_EQ(p.element->darker(), 128);
    EXPECT_EQ(p.set("effect", val(R"({"mono": "#ff0000", "darker": 2})")), E::eNonsense);
    EXPECT_EQ(p.element->monoColor(), QColor(Qt::red)); // kept: it came before the bad darker
    EXPECT_EQ(p.set("effect", val("5")), E::eNonsense);

    p.value(QVariant::fromValue(solid(10, 10, QColor(200, 100, 50))));
    p.set("effect", val(R"({"mono": null, "darker": null})"));
    const int grey = (11 * 200 + 16 * 100 + 5 * 50) >> 5;
    EXPECT_EQ(p.paint().pixel(5, 5), qRgb(grey, grey, grey));
    p.set("effect", val("null"));
    EXPECT_EQ(p.paint().pixel(5, 5), qRgb(200, 100, 50));
}

TEST(FeedbackPixmap, EffectPipelineReplacesThePlainImage)
{
    Pixmap p(QRect(0, 0, 20, 20));
    p.value(QVariant::fromValue(solid(20, 20, Qt::white)));
    EXPECT_EQ(p.set("Kivro", val(R"({"effects": {"dark": {"effect": "monochrome",
                                       "options": {"darker": 0}}}, "pipeline": ["dark"]})")),
              E::eSuccess);
    EXPECT_EQ(p.paint().pixel(10, 10), qRgb(0, 0, 0));
    p.set("Kivro", val(R"({"effects": {}, "pipeline": [null]})"));
    EXPECT_EQ(p.paint().pixel(10, 10), qRgb(255, 255, 255));
    p.set("Kivro", val(R"({"effects": {}})")); // no pipeline: nothing of the image
    EXPECT_EQ(p.paint().pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(p.set("Kivro", val("[1]")), E::eNonsense);
}
