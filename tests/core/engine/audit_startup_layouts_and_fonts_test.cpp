// Built-in feedback layouts loaded into the feedback composer's own cache, and the title font's
// constructors and size rules.

#include <algorithm>
#include <string>
#include <vector>

#include <QFont>
#include <gtest/gtest.h>

#include "core/engine/core/feedback_layouts.h"
#include "core/model/dom/title_style.h"
#include "render/feedback/feedback_composer.h"
#include "render/text/title_font.h"
#include "core/model/profile_store_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(AuditStartupLayouts, ValidLayoutsReachTheComposersCacheWhateverTheOtherFilesHold)
{
    testsupport::TempDir dir;
    storetest::Logs logs;
    const fs::path folder = dir / "layouts";
    const char *good = R"({"id": "$AuditGood", "items": [{"key": "t", "type": "text", "rect": [0, 0, 10, 10]}]})";
    testsupport::write_file(folder / "layout-good.json", good);
    testsupport::write_file(folder / "layout-broken.json", "{ not json");
    testsupport::write_file(folder / "layout-odd.json", R"({"id": "$AuditOdd", "items": "none"})");
    testsupport::write_file(folder / "layout-twin.json", good);

    tcv::preload_feedback_layouts(QString::fromStdString(folder.string()), &tcv::load_into_feedback_composer);

    EXPECT_TRUE(CFeedbackComposer::isLayoutLoaded("$AuditGood"));
    EXPECT_FALSE(CFeedbackComposer::isLayoutLoaded("$AuditOdd"));
    std::vector<std::string> refused;
    for (const auto &e : logs.take())
        if (e.module == "Core" && e.level == 1)
            refused.push_back(e.message);
    std::sort(refused.begin(), refused.end());
    // The odd layout is refused by the composer; one of the twins finds its key taken.
    EXPECT_EQ(refused, (std::vector<std::string>{"Failed to load built-in feedback layout: $AuditGood, err = 3",
                                                 "Failed to load built-in feedback layout: $AuditOdd, err = 9"}));
    CFeedbackComposer::unloadLayout("$AuditGood", true);
}

TEST(AuditStartupTitleFont, ConstructorsTakeTheDefaultSizeOnlyWhereTheFontHasNone)
{
    const auto &layout = tcv::TitleFont::layout_defaults();

    const tcv::TitleFont plain(layout);
    EXPECT_EQ(plain.font.pixelSize(), 16);
    EXPECT_FALSE(plain.size.has_value());
    EXPECT_FALSE(plain.family.has_value());

    const tcv::TitleFont named(QStringLiteral("Verdana"), layout);
    EXPECT_EQ(named.family, "Verdana");
    EXPECT_EQ(named.font.family(), QStringLiteral("Verdana"));
    EXPECT_EQ(named.font.pixelSize(), 16);
    EXPECT_FALSE(named.size.has_value());

    QFont sized;
    sized.setPixelSize(20);
    sized.setBold(true);
    const tcv::TitleFont from_sized(sized, layout);
    EXPECT_EQ(from_sized.font.pixelSize(), 20);
    EXPECT_EQ(from_sized.size, 20);
    EXPECT_EQ(from_sized.style, "Bold");

    QFont same;
    same.setPixelSize(16);
    EXPECT_FALSE(tcv::TitleFont(same, layout).size.has_value());
    QFont by_points;
    by_points.setPointSize(30);
    EXPECT_EQ(tcv::TitleFont(by_points, layout).font.pixelSize(), 16);
}

TEST(AuditStartupTitleFont, PixelSizesRecordOnlyWhatDiffersAndIgnoreSizesBelowOne)
{
    tcv::TitleFont font(tcv::TitleFont::layout_defaults());
    font.set_pixel_size(22);
    EXPECT_EQ(font.size, 22);
    font.set_pixel_size(0); // forgets the size, keeps the font
    EXPECT_FALSE(font.size.has_value());
    EXPECT_EQ(font.font.pixelSize(), 22);
    font.set_pixel_size(16);
    EXPECT_FALSE(font.size.has_value());
    EXPECT_EQ(font.font.pixelSize(), 16);
}

TEST(AuditStartupTitleFont, TitleStyleFontPartsRecordWhatDiffersFromTheDefaults)
{
    const tcv::TitleFontPart part{"Verdana", "ExtraBold Italic", 12, true, 4};
    const tcv::TitleFont font(part, tcv::default_title_font);
    EXPECT_EQ(font.family, "Verdana");
    EXPECT_EQ(font.font.family(), QStringLiteral("Verdana"));
    EXPECT_EQ(font.font.weight(), 800);
    EXPECT_TRUE(font.font.italic());
    EXPECT_EQ(font.style, "BoldItalic"); // the style words give way to the font's own style name
    EXPECT_FALSE(font.size.has_value());
    EXPECT_EQ(font.underline, true);
    EXPECT_TRUE(font.font.underline());
    EXPECT_EQ(font.outline, 4);
    // Empty default family and style are not recorded as defaults; the rest always are.
    EXPECT_FALSE(font.defaults.family.has_value());
    EXPECT_FALSE(font.defaults.style.has_value());
    EXPECT_EQ(font.defaults.size, 12);
    EXPECT_EQ(font.defaults.outline, 2);

    const tcv::TitleFont light({"", "Light", 0, false, 2}, tcv::default_title_font);
    EXPECT_EQ(light.font.weight(), 300);
    EXPECT_FALSE(light.style.has_value());
    EXPECT_FALSE(light.size.has_value());
    EXPECT_FALSE(light.outline.has_value());
}

TEST(AuditStartupTitleFont, WeightNamesMatchShortestFirstAndStyleWordsLongestFirst)
{
    const struct {
        const char *name;
        int weight;
    } names[] = {{"bold", 700}, {"Extra", 800}, {"light", 300}, {"black", 900}, {"ultra", 900},
                 {"obese", 1000}, {"unknown", 400}, {"DEMI", 600}};
    for (const auto &n : names) {
        tcv::TitleFont font(tcv::TitleFont::layout_defaults());
        font.set_weight_from_name(n.name);
        EXPECT_EQ(font.font.weight(), n.weight) << n.name;
    }
    const struct {
        const char *words;
        int weight;
    } words[] = {{"UltraLight", 200}, {"Heavyface", 900}, {"Extra Black", 900}, {"ExtraBlack", 1000}, {"Thin", 100}};
    for (const auto &w : words) {
        tcv::TitleFont font(tcv::TitleFont::layout_defaults());
        font.set_weight_from_style(w.words);
        EXPECT_EQ(font.font.weight(), w.weight) << w.words;
    }
}

TEST(AuditStartupTitleStyleText, NonAsciiTextStaysAsItIsAndTextThatIsNotUtf8GivesNothing)
{
    tcv::TitleStyle style = tcv::TitleStyle::defaults_for(1);
    style.font_family = "Hiragino Kaku Gothic \xe8\xa7\x92";
    const std::string text = tcv::TitleStyle::to_json_text(style);
    EXPECT_NE(text.find("Gothic \xe8\xa7\x92"), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(tcv::TitleStyle::from_json_text(text), style);

    style.font_family = "broken \xff";
    EXPECT_EQ(tcv::TitleStyle::to_json_text(style), "");
}

} // namespace
