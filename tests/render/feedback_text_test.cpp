// The text element and the title font it builds its fonts with.
#include <gtest/gtest.h>

#include <QTimeLine>

#include "feedback_test_support.h"
#include "render/feedback/layout_view.h"
#include "render/feedback/text_element.h"
#include "render/text/title_font.h"

using feedbacktest::val;
using feedbacktest::waitUntil;
using E = FeedbackCodes;

namespace {

struct Text {
    FeedbackLayoutView view;
    std::shared_ptr<FeedbackViewElement> wrapper;
    CTextElement *element = nullptr;

    explicit Text(const QRect &rect) : view({200, 40}, {0, 0, 0, 0})
    {
        view.addElement(1, "text", rect, 1);
        wrapper = view.findElement(1);
        element = static_cast<CTextElement *>(wrapper->element());
        // Repaint requests reach the view as a composer would pass them on.
        QObject::connect(&view, &FeedbackLayoutView::innerInvalidated, &view,
                         [this](quint64 id, bool repaint) {
                             if (repaint)
                                 view.repaintElement(id);
                         });
    }
    E::error_t set(const char *key, const QVariant &value) { return view.setElementProperty(1, value, key); }
    E::error_t value(const QVariant &value) { return view.setElementValue(1, value); }
    QImage paint()
    {
        return view.renderRange(QRect(QPoint(0, 0), view.size()), INT_MAX, 0, Qt::black).first;
    }
    bool blank(const QRect &area)
    {
        const QImage image = paint();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixel(x, y) != qRgb(0, 0, 0))
                    return false;
        return true;
    }
};

} // namespace

TEST(FeedbackText, KeepsTheFirstLineTrimmedAndStartsWhiteAndCentred)
{
    Text t(QRect(0, 0, 200, 40));
    EXPECT_EQ(t.element->color(), QColor(Qt::white));
    EXPECT_EQ(t.element->alignment(), 132);
    EXPECT_EQ(t.element->outlineWidth(), 2);
    EXPECT_EQ(t.value("  first line  \nsecond"), E::eSuccess);
    EXPECT_EQ(t.element->text(), "first line");
    EXPECT_EQ(t.element->acceptValue("first line"), E::eAccepted);
    EXPECT_EQ(t.element->acceptValue(val("[1, 2]")), E::eNonsense);
    EXPECT_FALSE(t.blank(QRect(0, 0, 200, 40)));
    t.set("outline_w", val("0"));
    t.set("outline_only", val("true"));
    EXPECT_TRUE(t.blank(QRect(0, 0, 200, 40)));
    EXPECT_EQ(t.set("outline_only", val("1")), E::eNonsense);
}

TEST(FeedbackText, AlignmentAndOverflowWords)
{
    Text t(QRect(0, 0, 200, 40));
    EXPECT_EQ(t.set("alignment", val("\"left, bottom\"")), E::eSuccess);
    EXPECT_EQ(t.element->alignment(), 65);
    EXPECT_EQ(t.set("alignment", val("\"top\"")), E::eSuccess);
    EXPECT_EQ(t.element->alignment(), 36);
    EXPECT_EQ(t.set("alignment", val("\"right,sideways\"")), E::eNonsense);
    EXPECT_EQ(t.element->alignment(), 130); // the words before the unknown one stay applied
    EXPECT_EQ(t.set("text-overflow", val("\"scroll\"")), E::eSuccess);
    EXPECT_EQ(t.element->overflow(), 1);
    EXPECT_EQ(t.set("text-overflow", val("\"fade\"")), E::eSuccess);
    EXPECT_EQ(t.element->overflow(), 2);
    EXPECT_EQ(t.set("text-overflow", val("3")), E::eNonsense);
    EXPECT_EQ(t.set("text-overflow", val("false")), E::eSuccess);
    EXPECT_EQ(t.element->overflow(), 0);
}

TEST(FeedbackText, LongLinesAreClippedElidedOrFaded)
{
    Text t(QRect(0, 0, 60, 40));
    t.set("outline_w", val("0"));
    t.set("font", val(R"({"size": 20})"));
    t.value("a rather long line of text that cannot fit");
    t.set("alignment", val("\"right\""));
    t.set("text-overflow", val("\"clip\""));
    EXPECT_FALSE(t.blank(QRect(55, 0, 5, 40))); // clipped at the right edge, alignment kept
    t.set("text-overflow", val("\"ellipsis\""));
    EXPECT_FALSE(t.blank(QRect(0, 0, 5, 40))); // left-aligned with an ellipsis
    t.set("text-overflow", val("\"fade\""));
    const QImage faded = t.paint();
    int last = 0;
    for (int y = 0; y < 40; ++y)
        last = std::max(last, qGray(faded.pixel(59, y)));
    EXPECT_LT(last, 40); // the last columns fade to nearly transparent
}

TEST(FeedbackText, FontKeysBuildTitleFonts)
{
    Text t(QRect(0, 0, 200, 40));
    EXPECT_EQ(t.set("font", val(R"({"bold": true})")), E::eSuccess);
    EXPECT_EQ(t.element->font().weight(), 600);
    EXPECT_EQ(t.set("font", val(R"({"weight": "semi", "size": 30})")), E::eSuccess);
    EXPECT_EQ(t.element->font().weight(), 600);
    EXPECT_EQ(t.element->font().pixelSize(), 30);
    EXPECT_EQ(t.set("font", val(R"({"family": ""})")), E::eNonsense);
    EXPECT_EQ(t.set("font", val(R"({"size": 41})")), E::eNonsense);
    EXPECT_EQ(t.element->font().pixelSize(), 30);
    EXPECT_EQ(t.set("font", val("\"Sans,Light Italic,12\"")), E::eSuccess);
    EXPECT_EQ(t.element->font().weight(), 300);
    EXPECT_TRUE(t.element->font().italic());
    EXPECT_EQ(t.element->font().pixelSize(), 12);
    EXPECT_EQ(t.set("font", val("\"Sans,,500\"")), E::eSuccess); // too large: size kept
    EXPECT_EQ(t.element->font().pixelSize(), 12);
    EXPECT_EQ(t.element->font().weight(), 300);
    EXPECT_EQ(t.element->font().hintingPreference(), QFont::PreferNoHinting);
}

TEST(FeedbackText, ScrollRunsWithTheAutomaticDurationAndReportsItsEnd)
{
    Text t(QRect(0, 0, 100, 40));
    EXPECT_EQ(t.set("animate", val(R"({"key": "scroll"})")), E::eNonsense); // no text yet
    t.value("a line that is wider than the content rectangle of this element");
    EXPECT_EQ(t.set("animate", val(R"({"key": "fade-in"})")), E::eSuccess); // generic animation
    t.wrapper->endAnimation();

    int width = 0;
    QObject::connect(t.element, &CTextElement::startAnimation, [&](int w) { width = w; });
    std::vector<std::pair<QString, bool>> completed;
    int started = 0;
    QObject::connect(t.wrapper.get(), &FeedbackViewElement::animationStarted,
                     [&](quint64, QString) { ++started; });
    QObject::connect(t.wrapper.get(), &FeedbackViewElement::animationCompleted,
                     [&](bool finished, quint64, QString name) { completed.emplace_back(name, finished); });

    ASSERT_EQ(t.set("animate", "scroll"), E::eSuccess);
    EXPECT_EQ(t.element->scrollState(), CTextElement::eArmed);
    t.paint(); // builds the strip and asks for the start
    ASSERT_TRUE(waitUntil([&] { return t.element->scrollState() == CTextElement::eScrolling; }));
    ASSERT_GT(width, 100);
    EXPECT_EQ(t.element->scrollAnimation()->timeline()->duration(), 1000 * (width + 100) / 100);
    EXPECT_EQ(started, 1);

    // Setting a key ends the running scroll as not finished.
    EXPECT_EQ(t.set("color", val("\"red\"")), E::eSuccess);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0], std::make_pair(QString("scroll"), false));
    EXPECT_EQ(t.element->scrollState(), CTextElement::eNoScroll);

    // A short explicit duration runs to its end.
    ASSERT_EQ(t.set("animate", val(R"({"key": "scroll", "duration": 0.1, "uinterval": 10})")),
              E::eSuccess);
    t.paint();
    ASSERT_TRUE(waitUntil([&] { return completed.size() == 2; }));
    EXPECT_EQ(completed[1], std::make_pair(QString("scroll"), true));
}

TEST(FeedbackText, ProbedScrollStartsOnlyForLinesThatDoNotFit)
{
    Text t(QRect(0, 0, 100, 40));
    t.value("short");
    EXPECT_EQ(t.set("animate", val(R"({"key": "scroll", "probe": true})")), E::eSuccess);
    EXPECT_EQ(t.element->scrollState(), CTextElement::eNoScroll); // overflow scrolls is off
    t.set("text-overflow-scrolls", val("true"));
    EXPECT_EQ(t.set("animate", val(R"({"key": "fade-in", "probe": true})")), E::eNonsense);
    t.set("animate", val(R"({"key": "scroll", "probe": true})"));
    EXPECT_EQ(t.element->scrollState(), CTextElement::eProbe);
    t.paint();
    EXPECT_EQ(t.element->scrollState(), CTextElement::eNoScroll); // it fits

    t.value("a line that is wider than the content rectangle of this element");
    t.set("animate", val(R"({"key": "scroll", "probe": true, "mode": 2})"));
    t.paint();
    EXPECT_EQ(t.element->scrollState(), CTextElement::eWaiting);
    ASSERT_TRUE(waitUntil([&] { return t.element->scrollState() == CTextElement::eArmed; }));
    EXPECT_EQ(t.element->scrollMode(), CTextElement::kHold); // always held, never repeated
}

TEST(FeedbackTitleFont, StyleWordsWeightsAndRecordedFields)
{
    const tcv::TitleFont::Fields defaults = tcv::TitleFont::layout_defaults();
    const struct {
        const char *words;
        int weight;
        bool italic;
    } styles[] = {{"Bold Oblique", 700, true},
                  {"Light", 300, false},
                  {"Condensed", 400, false},
                  {"ExtraBold Italic", 800, true},
                  {"SemiBold", 600, false}};
    for (const auto &s : styles) {
        tcv::TitleFont font(defaults);
        font.set_weight_from_style(s.words);
        font.set_italic_from_style(s.words);
        EXPECT_EQ(font.font.weight(), s.weight) << s.words;
        EXPECT_EQ(font.font.italic(), s.italic) << s.words;
    }
    for (const auto &[in, out] : {std::pair{450, 500}, {40, 100}, {2000, 1000}, {149, 100}, {150, 200}}) {
        tcv::TitleFont font(defaults);
        font.set_weight(in);
        EXPECT_EQ(font.font.weight(), out) << in;
    }
    tcv::TitleFont name(defaults);
    name.set_weight_from_name("semi");
    EXPECT_EQ(name.font.weight(), 600);

    QFont f;
    f.setWeight(QFont::DemiBold);
    EXPECT_EQ(tcv::TitleFont::style_name(f), "Bold");
    f.setWeight(QFont::Medium);
    f.setItalic(true);
    EXPECT_EQ(tcv::TitleFont::style_name(f), "Italic");
    f.setItalic(false);
    f.setWeight(QFont::Normal);
    EXPECT_FALSE(tcv::TitleFont::style_name(f).has_value());

    const tcv::TitleFont plain({"", "", 12, false, 2}, tcv::default_title_font);
    EXPECT_FALSE(plain.size.has_value());
    EXPECT_FALSE(plain.underline.has_value());
    EXPECT_EQ(plain.font.pixelSize(), 12);
    const tcv::TitleFont larger({"", "", 14, false, 2}, tcv::default_title_font);
    EXPECT_EQ(larger.size, 14);
}
