// The element base, bars, movies and the property path of the view element.
#include <gtest/gtest.h>

#include <QMovie>
#include <QPainter>

#include "feedback_test_support.h"
#include "render/feedback/bar_elements.h"
#include "render/feedback/layout_view.h"
#include "render/feedback/movie_element.h"
#include "tests/support/test_support.h"

using feedbacktest::val;
using E = FeedbackCodes;

namespace {

// One element alone in a view, painted on demand.
struct Single {
    FeedbackLayoutView view;
    std::shared_ptr<FeedbackViewElement> wrapper;

    Single(const char *type, const QRect &rect, const QSize &size = {100, 40})
        : view(size, {0, 0, 0, 0})
    {
        view.addElement(1, type, rect, 1);
        wrapper = view.findElement(1);
    }
    template <typename T = CElementImp> T *element() { return static_cast<T *>(wrapper->element()); }
    E::error_t set(const char *key, const QVariant &value) { return view.setElementProperty(1, value, key); }
    E::error_t value(const QVariant &value) { return view.setElementValue(1, value); }
    QImage paint(const QColor &fill = Qt::black)
    {
        return view.renderRange(QRect(QPoint(0, 0), view.size()), INT_MAX, 0, fill).first;
    }
};

} // namespace

TEST(FeedbackElementBase, PublishedPropertiesDropRefusedValuesSilently)
{
    Single s("rectangle", QRect(0, 0, 20, 20));
    CElementImp *e = s.element();
    const struct {
        const char *key;
        const char *json;
        std::function<bool()> holds;
    } cases[] = {
        {"opacity", "1.5", [&] { return e->opacity() == 1.0; }},
        {"opacity", "0.25", [&] { return e->opacity() == 0.25; }},
        {"opacity", "null", [&] { return e->opacity() == 1.0; }},
        {"hole", "-3", [&] { return e->holeOffsets() == std::pair{-3, 0}; }},
        {"hole", "[-5, -2]", [&] { return e->holeOffsets() == std::pair{-5, -2}; }},
        {"hole", "[-2, -5]", [&] { return e->holeOffsets() == std::pair{-5, -2}; }},
        {"hole", "2", [&] { return e->holeOffsets() == std::pair{-5, -2}; }},
        {"hole", "null", [&] { return e->holeOffsets() == std::pair{0, 0}; }},
        {"clipping", "\"none\"", [&] { return e->clippingValue().toInt() == 0; }},
        {"clipping", "2", [&] { return e->clippingValue().toInt() == 0; }},
        {"clipping", "1", [&] { return e->clippingValue().toInt() == 1; }},
        {"clipping", "0", [&] { return e->clippingValue().toInt() == 0; }},
        {"clipping", "\"fixed\"", [&] { return e->clippingValue().toInt() == 1; }},
        {"scale", "0", [&] { return e->scale() == 1.0; }},
        {"rotate", "400", [&] { return e->rotation() == 0.0; }},
        {"rotate", "-90", [&] { return e->rotation() == -90.0; }},
        {"translate", "[3, -4]", [&] { return e->translation() == QPointF(3, -4); }},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(s.set(c.key, val(c.json)), E::eSuccess) << c.key << " " << c.json;
        EXPECT_TRUE(c.holds()) << c.key << " " << c.json;
    }
}

TEST(FeedbackElementBase, FrameKeysCheckTheirValues)
{
    Single s("rectangle", QRect(0, 0, 20, 20));
    CElementImp *e = s.element();
    EXPECT_EQ(s.set("padding", val("[2, 2, 2, 2]")), E::eSuccess);
    EXPECT_EQ(e->contentRect(), QRect(2, 2, 16, 16));
    for (const char *refused : {"[1, 2, 3]", "3", "[-1, 0, 0, 0]", "\"x\""}) {
        EXPECT_EQ(s.set("padding", val(refused)), E::eNonsense) << refused;
        EXPECT_EQ(e->contentRect(), QRect(2, 2, 16, 16));
    }
    EXPECT_EQ(s.set("padding", QVariant(int(3))), E::eSuccess); // a 32-bit integer: all sides
    EXPECT_EQ(e->contentRect(), QRect(3, 3, 14, 14));
    EXPECT_EQ(s.set("border_width", val("-1")), E::eNonsense);
    EXPECT_EQ(s.set("outline_w", val("\"wide\"")), E::eNonsense);
    EXPECT_EQ(s.set("border_color", val("\"0:red,bad\"")), E::eNonsense);
    EXPECT_EQ(s.set("no_such_key", val("1")), E::eMisused);
    EXPECT_EQ(s.set("background", val("\"v$0:red,1.5:blue\"")), E::eSuccess); // dropped
    EXPECT_EQ(s.paint(Qt::green).pixel(10, 10), qRgb(0, 255, 0));          // still transparent
}

TEST(FeedbackElementBase, BrushTextsGiveColoursAndGradients)
{
    const QBrush vertical = brushFromText(u"v$0:#ff0000, 1:#0000ff");
    ASSERT_NE(vertical.gradient(), nullptr);
    const auto *linear = static_cast<const QLinearGradient *>(vertical.gradient());
    EXPECT_EQ(linear->start(), QPointF(0.5, 0));
    EXPECT_EQ(linear->finalStop(), QPointF(0.5, 1));
    EXPECT_EQ(linear->stops().size(), 2);
    EXPECT_EQ(linear->coordinateMode(), QGradient::ObjectMode);

    const QBrush diagonal = brushFromText(u"d1$0:red,0.5:lime,0.5:blue");
    ASSERT_NE(diagonal.gradient(), nullptr);
    EXPECT_EQ(diagonal.gradient()->stops().size(), 2); // the later stop at 0.5 replaced the first
    EXPECT_EQ(diagonal.gradient()->stops().back().second, QColor(Qt::blue));

    EXPECT_EQ(brushFromText(u"0:red,1.5:blue").style(), Qt::NoBrush);
    EXPECT_EQ(brushFromText(u"0:red,blue").style(), Qt::NoBrush);
    EXPECT_EQ(brushFromText(u" red ").color(), QColor(Qt::red));
    const QBrush unknown = brushFromText(u"nosuchcolour");
    EXPECT_EQ(unknown.style(), Qt::SolidPattern);
    EXPECT_FALSE(unknown.color().isValid());
}

TEST(FeedbackElementBase, FramePaintingAndComposition)
{
    {
        // No border width: neither border nor outline, whatever the outline width.
        Single s("rectangle", QRect(0, 0, 20, 20));
        s.set("background", val("\"#0000ff\""));
        s.set("border_color", val("\"#ff0000\""));
        s.set("outline_w", val("3"));
        EXPECT_EQ(s.paint().pixel(0, 0), qRgb(0, 0, 255));
        s.set("border_width", val("4"));
        const QImage framed = s.paint();
        EXPECT_EQ(framed.pixel(10, 3), qRgb(255, 0, 0));   // border, inside the outline's reach
        EXPECT_NE(framed.pixel(10, 0), qRgb(255, 0, 0));   // the outline darkens the outer edge
        EXPECT_EQ(framed.pixel(10, 10), qRgb(0, 0, 255));
    }
    {
        // A translated element is clipped to its own place.
        Single s("rectangle", QRect(10, 10, 20, 20));
        s.set("background", val("\"#ffffff\""));
        s.set("translate", val("[10, 0]"));
        const QImage image = s.paint();
        EXPECT_EQ(image.pixel(25, 15), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(35, 15), qRgb(0, 0, 0));
        EXPECT_EQ(image.pixel(12, 15), qRgb(0, 0, 0));
        s.set("clipping", val("\"none\""));
        EXPECT_EQ(s.paint().pixel(35, 15), qRgb(255, 255, 255));
    }
    {
        Single s("rectangle", QRect(0, 0, 20, 20));
        s.set("background", val("\"#ffffff\""));
        s.set("opacity", val("0.5"));
        EXPECT_NEAR(qRed(s.paint().pixel(5, 5)), 128, 1);
    }
}

TEST(FeedbackElementBase, RectangleTakesOnlyANullValue)
{
    Single s("rectangle", QRect(0, 0, 20, 20));
    EXPECT_EQ(s.value(val("3")), E::eMisused);
    EXPECT_EQ(s.value(val("null")), E::eSuccess);
    s.set("default", val("\"x\""));
    EXPECT_EQ(s.value(val("null")), E::eMisused); // the default replaces null and is refused
}

TEST(FeedbackBars, PlainBarFillsFromTheLeftOrTheCentre)
{
    Single s("bar", QRect(0, 0, 100, 20));
    s.set("outline_w", val("0"));
    s.set("border_w", val("0"));
    EXPECT_EQ(s.value(val("50")), E::eSuccess);
    QImage image = s.paint();
    EXPECT_EQ(image.pixel(25, 10), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(75, 10), QColor(Qt::darkGray).rgb());
    EXPECT_EQ(s.value(val("150")), E::eNonsense);
    EXPECT_EQ(s.element<CBarElement>()->value(), 50.0);

    EXPECT_EQ(s.set("subtype", val("1")), E::eSuccess);
    image = s.paint();
    EXPECT_EQ(image.pixel(50, 10), qRgb(255, 255, 255)); // a one-unit line at the centre
    EXPECT_EQ(image.pixel(45, 10), QColor(Qt::darkGray).rgb());
    s.value(val("0"));
    image = s.paint();
    EXPECT_EQ(image.pixel(25, 10), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(75, 10), QColor(Qt::darkGray).rgb());

    EXPECT_EQ(s.set("subtype", val("5")), E::eMisused);
    s.view.repaintElement(1); // a refused key keeps the cached picture until the next repaint
    EXPECT_EQ(s.paint(Qt::blue).pixel(25, 10), qRgb(0, 0, 255)); // no shape, nothing drawn
    EXPECT_EQ(s.set("bar_h", val("3")), E::eMisused);
}

TEST(FeedbackBars, RangesAreCheckedButValuesAreNotClampedAgain)
{
    Single s("bar", QRect(0, 0, 100, 20));
    CBarElement *bar = s.element<CBarElement>();
    EXPECT_EQ(s.set("range", val("[10, 10]")), E::eNonsense);
    EXPECT_EQ(s.set("range", val("[20, 10]")), E::eNonsense);
    EXPECT_EQ(s.set("range", val(R"({"min": 5})")), E::eSuccess);
    EXPECT_EQ(bar->minimum(), 5.0);
    EXPECT_EQ(bar->maximum(), 100.0);
    EXPECT_EQ(s.set("range", val("\"0-1\"")), E::eNonsense);
    EXPECT_EQ(s.set("bar_h", val("\"any\"")), E::eSuccess);
    EXPECT_EQ(s.set("range", val("null")), E::eSuccess);
    EXPECT_EQ(bar->minimum(), 0.0);
}

TEST(FeedbackBars, GradientBarHandleTakesTheTrackColourAtItsValue)
{
    QBrush track = brushFromText(u"0:#ff0000,1:#0000ff");
    EXPECT_EQ(CGBarElement::gradientColorAt(track, 0.25), QColor(191, 0, 64));
    EXPECT_EQ(CGBarElement::gradientColorAt(track, 1.0), QColor(0, 0, 255));
    EXPECT_EQ(CGBarElement::gradientColorAt(QBrush(Qt::green), 0.5), QColor(Qt::green));

    Single s("gbar", QRect(0, 0, 100, 20));
    EXPECT_EQ(s.set("bar_bg_c", val("\"0:#ff0000,1:#0000ff\"")), E::eSuccess);
    EXPECT_EQ(s.set("handletype", val("2")), E::eMisused);
    EXPECT_EQ(s.set("handletype", val("0")), E::eSuccess);
    EXPECT_EQ(s.set("subtype", val("1")), E::eSuccess);
    EXPECT_EQ(s.element<CBarElement>()->subtype(), 4096 + 1);
    EXPECT_EQ(s.value(val("25")), E::eSuccess);
    EXPECT_FALSE(s.paint().isNull());
}

TEST(FeedbackBars, SegmentedBarHighlightsOneSegment)
{
    Single s("sbar", QRect(0, 0, 100, 20));
    s.set("outline_w", val("0"));
    s.set("border_w", val("0"));
    EXPECT_EQ(s.set("range", val("[0, 4]")), E::eSuccess);
    EXPECT_EQ(s.set("range", val("[4, 4]")), E::eNonsense);
    EXPECT_EQ(s.set("grid", val("true")), E::eSuccess);
    EXPECT_EQ(s.set("grid", val("2")), E::eNonsense);
    EXPECT_EQ(s.value(val("2")), E::eSuccess);
    const QImage image = s.paint();
    EXPECT_EQ(image.pixel(50, 5), qRgb(255, 255, 255)); // third of five 20-pixel segments
    EXPECT_EQ(image.pixel(30, 5), QColor(Qt::darkGray).rgb());
    EXPECT_EQ(image.pixel(70, 5), QColor(Qt::darkGray).rgb());
    EXPECT_EQ(s.value(val("120")), E::eNonsense); // above the bar's own 0..100
    EXPECT_EQ(s.value(val("7")), E::eSuccess);     // drawn beyond the bar, clipped away
    EXPECT_EQ(s.element<CSBarElement>()->integerValue(), 7);
}

TEST(FeedbackMovie, PlaysOnRequestAndStopsWhenAnythingElseIsSet)
{
    testsupport::TempDir dir;
    testsupport::write_file(dir / "spin.gif", feedbacktest::twoFrameGif().toStdString());
    Single s("movie", QRect(0, 0, 10, 10));
    CMovieElement *movie = s.element<CMovieElement>();
    s.set("basepath", QString::fromStdString(dir.path().string()));
    EXPECT_EQ(s.value("missing.gif"), E::eInvalidImage);
    EXPECT_EQ(s.value(val("3")), E::eNonsense);
    EXPECT_EQ(s.value("spin.gif"), E::eSuccess);
    EXPECT_EQ(movie->movie()->fileName().toStdString(), (dir / "spin.gif").string());
    EXPECT_EQ(movie->movie()->state(), QMovie::NotRunning);

    std::vector<bool> repaints;
    QObject::connect(s.wrapper.get(), &FeedbackViewElement::innerInvalidated,
                     [&](quint64, bool repaint) { repaints.push_back(repaint); });
    EXPECT_EQ(s.set("animate", "start"), E::eSuccess);
    EXPECT_EQ(movie->movie()->state(), QMovie::Running);
    EXPECT_EQ(s.set("animate", "start"), E::eSuccess);
    EXPECT_TRUE(feedbacktest::waitUntil([&] { return repaints.size() >= 2; }));
    EXPECT_TRUE(repaints.front());

    EXPECT_EQ(s.set("opacity", val("0.5")), E::eSuccess);
    EXPECT_EQ(movie->movie()->state(), QMovie::NotRunning);
    s.set("animate", "start");
    EXPECT_EQ(s.set("animate", val(R"({"start": false, "stop": false})")), E::eNonsense);
    EXPECT_EQ(movie->movie()->state(), QMovie::NotRunning);
    EXPECT_EQ(s.set("animate", "stop"), E::eSuccess);
    EXPECT_EQ(s.set("animate", "rewind"), E::eNonsense);
}
