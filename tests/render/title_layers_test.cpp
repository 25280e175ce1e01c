// Title layers: where lines land in the title area, outlines, fonts, and which title text and
// style each layer takes from the action.

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "keys_test_support.h"
#include "render/keys/configuration.h"
#include "render/keys/title_layers.h"

using namespace keystest;
using namespace KeysComposer;

namespace {

struct TitleRig {
    explicit TitleRig(int side, std::uint32_t flags = 0) : cfg(config(side, flags))
    {
        cfg.titleSize = cfg.keySize;
        cfg.flags |= Configured;
    }
    LayerContext context() { return LayerContext{&cfg, nullptr, nullptr}; }
    Configuration cfg;
};

tcv::TitleStyle style(tcv::TitleAlignment alignment, int outline = 0)
{
    tcv::TitleStyle s = tcv::TitleStyle::defaults_for(1);
    s.alignment = alignment;
    s.outline_thickness = outline;
    return s;
}

// A default-title layer of the action's state 0 showing the text in the style.
std::unique_ptr<DefaultTitleLayer> title_layer(TitleRig &rig, const std::string &text, const tcv::TitleStyle &s)
{
    auto action = make_action({{"", text}});
    action->record().States[0].Style = s;
    auto layer = std::make_unique<DefaultTitleLayer>(0, 0, QImage(), rig.context());
    layer->prepare(*action);
    return layer;
}

// Top rows of the separate runs of inked rows.
std::vector<int> ink_runs(const QImage &image)
{
    std::vector<int> tops;
    bool inside = false;
    for (int y = 0; y < image.height(); ++y) {
        const bool inked = ink_bounds(image.copy(0, y, image.width(), 1)).isValid();
        if (inked && !inside)
            tops.push_back(y);
        inside = inked;
    }
    return tops;
}

} // namespace

TEST(TitleLayers, LinesLandWhereTheAlignmentPutsThem)
{
    TitleRig rig(72);
    using A = tcv::TitleAlignment;
    struct Case {
        A alignment;
        int lines;
    };
    for (const Case c : {Case{A::top, 1}, Case{A::bottom, 1}, Case{A::middle, 1}, Case{A::bottom, 3}}) {
        const std::string text = c.lines == 1 ? "H" : "H\n\nH";
        auto layer = title_layer(rig, text, style(c.alignment));
        const QImage &image = layer->textImage();
        const QFontMetricsF metrics(layer->font(), &image);
        const double lh = metrics.height();
        const double n = c.lines;
        const double y0 = c.alignment == A::top      ? 2.0
                          : c.alignment == A::middle ? (72 - n * lh) * 0.5
                                                     : 72 - n * lh - 2.0;
        const QRectF glyph = metrics.tightBoundingRect("H");
        const double expectedTop = y0 + metrics.ascent() + glyph.top();

        const QRect ink = ink_bounds(image);
        ASSERT_TRUE(ink.isValid());
        EXPECT_NEAR(ink.top(), expectedTop, 1.0) << static_cast<int>(c.alignment) << " " << c.lines;
        EXPECT_NEAR(ink.center().x(), 36.0, 2.5); // centred up to bearings and letter spacing
        if (c.lines == 3) {
            // The empty middle line is skipped; the third line sits two line heights lower.
            const auto runs = ink_runs(image);
            ASSERT_EQ(runs.size(), 2U);
            EXPECT_NEAR(runs[1] - runs[0], 2 * lh, 1.0);
        }
        if (c.alignment == A::bottom) {
            EXPECT_NEAR(ink.bottom() + 1, 72 - 2.0 - lh + metrics.ascent() + glyph.bottom(), 1.0);
        }
    }
}

TEST(TitleLayers, OutlinesScaleWithTheKey)
{
    struct Case {
        int side;
        int thickness;
        double width;
    };
    for (const Case c : {Case{144, -1, 4.0}, Case{72, -1, 2.0}, Case{144, 3, 6.0}, Case{72, 0, 0.0}}) {
        TitleRig rig(c.side);
        auto layer = title_layer(rig, "MM", style(tcv::TitleAlignment::middle, c.thickness));
        EXPECT_DOUBLE_EQ(layer->outlineWidth(), c.width) << c.side << " " << c.thickness;

        // Only the outline is dark: the text itself is white.
        const QImage &image = layer->textImage();
        bool dark = false;
        for (int y = 0; y < image.height() && !dark; ++y)
            for (int x = 0; x < image.width() && !dark; ++x) {
                const QColor p = pixel(image, x, y);
                dark = p.alpha() > 64 && p.red() < 100;
            }
        EXPECT_EQ(dark, c.width > 0) << c.side << " " << c.thickness;
    }
}

TEST(TitleLayers, FontsFollowTheStyleAndTheKeySize)
{
    TitleRig rig(144, DeviceTarget);
    tcv::TitleStyle s = style(tcv::TitleAlignment::bottom);
    s.font_family = "";
    s.font_style = "Italic";
    s.font_size = 12;
    s.color = "#ff8000";
    auto layer = title_layer(rig, "x", s);
    EXPECT_EQ(layer->style().font_family, "Arial");
    EXPECT_EQ(layer->style().font_style, "Bold");
    EXPECT_EQ(layer->font().pixelSize(), 24);
    EXPECT_GE(layer->font().weight(), QFont::Bold);
    EXPECT_FALSE(layer->font().italic());
    EXPECT_EQ(layer->font().hintingPreference(), QFont::PreferNoHinting);
    EXPECT_EQ(layer->font().letterSpacing(), 1.0);
    EXPECT_EQ(layer->textColor(), QColor(255, 128, 0));

    s.font_family = "DejaVu Serif";
    s.font_style = "Light Italic";
    TitleRig screen(72);
    screen.cfg.devicePixelRatio = 2.0;
    auto serif = title_layer(screen, "x", s);
    EXPECT_EQ(serif->font().family(), "DejaVu Serif");
    EXPECT_EQ(serif->font().weight(), QFont::Light);
    EXPECT_TRUE(serif->font().italic());
    EXPECT_EQ(serif->font().pixelSize(), 12);
    EXPECT_EQ(serif->font().hintingPreference(), QFont::PreferFullHinting);
    EXPECT_EQ(serif->font().letterSpacing(), 0.5);
}

TEST(TitleLayers, EachLayerTakesItsOwnText)
{
    TitleRig rig(72);
    auto action = make_action({{"", "first"}, {"", "second"}});
    action->record().States[0].Title = "mine";
    tcv::TitleStyle hidden = tcv::TitleStyle::defaults_for(1);
    hidden.show_title = false;

    struct Case {
        bool linked;
        int state;
        std::string custom;
        std::string fallback;
    };
    for (const Case &c : {Case{false, 0, "mine", "first"}, Case{false, 1, "", "second"}, Case{true, 1, "mine", "second"},
                         Case{true, 5, "", ""}}) {
        action->record().LinkedTitle = c.linked;
        CustomTitleLayer custom(0, c.state, QImage(), rig.context());
        DefaultTitleLayer fallback(0, c.state, QImage(), rig.context());
        EXPECT_EQ(custom.prepare(*action) != 0, !c.custom.empty());
        EXPECT_EQ(fallback.prepare(*action) != 0, !c.fallback.empty());
        EXPECT_EQ(custom.text(), c.custom) << c.linked << " " << c.state;
        EXPECT_EQ(fallback.text(), c.fallback) << c.linked << " " << c.state;
    }

    // Show title off hides the user's, the default and the run-time title, not the system title.
    action->record().LinkedTitle = false;
    action->record().States[0].Style = hidden;
    action->runtimeTitle = "run";
    action->systemTitle = "sys";
    CustomTitleLayer custom(0, 0, QImage(), rig.context());
    DefaultTitleLayer fallback(0, 0, QImage(), rig.context());
    DynTitleLayer runtime(0, 0, QImage(), rig.context());
    DynSystemTitleLayer system(0, 0, QImage(), rig.context());
    for (TextLayer *layer : std::initializer_list<TextLayer *>{&custom, &fallback, &runtime, &system})
        layer->prepare(*action);
    EXPECT_EQ(custom.refresh(*action), 0U);
    EXPECT_EQ(fallback.refresh(*action), 0U);
    EXPECT_EQ(runtime.refresh(*action), std::uint32_t{LookAgain});
    EXPECT_EQ(system.refresh(*action), std::uint32_t{ShowsContent | LookAgain});
}

TEST(TitleLayers, StatesWithoutAStyleBorrowStateZerosOrTheDefault)
{
    TitleRig rig(72);
    auto action = make_action({{"", "a"}, {"", "b"}});
    tcv::TitleStyle red = tcv::TitleStyle::defaults_for(1);
    red.color = "#ff0000";
    tcv::TitleStyle green = red;
    green.color = "#00ff00";

    DefaultTitleLayer state1(0, 1, QImage(), rig.context());
    state1.prepare(*action);
    EXPECT_EQ(state1.style().color, tcv::TitleStyle::defaults_for(1).color);

    action->record().States[0].Style = red;
    state1.prepare(*action);
    EXPECT_EQ(state1.style().color, "#ff0000");

    action->record().States[1].Style = green;
    state1.prepare(*action);
    EXPECT_EQ(state1.style().color, "#00ff00");

    // An override stays through later prepares.
    tcv::TitleStyle blue = red;
    blue.color = "#0000ff";
    state1.overrideStyle(blue);
    state1.prepare(*action);
    EXPECT_EQ(state1.style().color, "#0000ff");
    EXPECT_EQ(state1.textColor(), QColor(Qt::blue));
}
