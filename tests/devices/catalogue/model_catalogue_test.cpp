#include <gtest/gtest.h>

#include <QRect>

#include "devices/catalogue/model_info.h"

namespace {

using tcv::hw::model_info;
using tcv::hw::ModelInfo;
using TCVDeviceModelsCapabilities::ControllerDescription;
namespace flag = tcv::hw::model_flag;

constexpr int keypad = 1, encoder = 2, quil = 3, bessa = 4;

struct Row {
    const char *key;
    int columns;
    int rows;
    std::uint32_t flags;
    std::vector<int> kinds; // group kinds in list order
    std::size_t unsupported;
};

// Every row of the table: the grids, flags, group order and the size of the unsupported set.
const Row rows[] = {
    {"31VKM4401", 5, 3, 0x1001527, {keypad}, 0},
    {"31VKM4402", 5, 3, 0x2001527, {keypad}, 0},
    {"31VLM4401", 5, 3, 0x2001527, {keypad}, 0},
    {"31VLY4401", 5, 3, 0x2001527, {keypad}, 0},
    {"31VKP4401", 3, 2, 0x1001527, {keypad}, 0},
    {"31VKP4402", 3, 2, 0x1001527, {keypad}, 0},
    {"31VKR4401", 8, 4, 0x2001527, {keypad}, 0},
    {"31VKR4402", 8, 4, 0x2001527, {keypad}, 0},
    {"Dravill R4 Keyboard", 4, 1, 0x2010, {keypad}, 7},
    {"Dravill R6 Keyboard", 1, 6, 0x2010, {keypad}, 7},
    {"RAVIK V5 Gamepad", 5, 1, 0x2010, {keypad}, 7},
    {"DRAVILL_FENNICK_KBD", 1, 6, 0x2010, {keypad}, 7},
    {"DRAVILL_ZINVARY_KBD", 1, 6, 0x2010, {keypad}, 7},
    {"DRAVILL_ZINVARY_PILKA_KBD", 1, 6, 0x2010, {keypad}, 7},
    {"DRAVILL_QADRIN_KBD", 1, 6, 0x2010, {keypad}, 7},
    {"DRAVILL_MERROW_KBD", 1, 7, 0x2010, {keypad}, 7},
    {"DRAVILL_YORRA_MICE", 1, 8, 0x2013, {keypad}, 3},
    {"VTA/WiFi", 5, 3, 0x27, {keypad}, 1},
    {"VTA2/WiFi", 8, 8, 0x30000007, {keypad}, 1},
    {"VTA/WiFi48", 8, 6, 0x10000027, {keypad}, 1},
    {"31VLS4401", 4, 2, 0x2001107, {keypad, encoder}, 0},
    {"31VLS4401FJ", 5, 2, 0x2001107, {keypad, encoder}, 0},
    {"31VNP4401", 5, 2, 0x2001107, {keypad, encoder}, 0},
    {"31VLZ4401", 9, 4, 0x1001107, {keypad, encoder}, 0},
    {"31VLZ4402", 9, 4, 0x1001107, {keypad, encoder}, 0},
    {"TAMBERLO", 3, 4, 0x2001927, {keypad, encoder}, 1},
    {"TAMBERLO1G", 3, 4, 0x2001927, {keypad, encoder}, 1},
    {"CADREL", 2, 3, 0x1001107, {keypad}, 0},
    {"31VLW4401", 4, 2, 0x2001107, {keypad, quil}, 0},
    {"31VLW4402", 4, 2, 0x2001107, {keypad, quil}, 0},
    {"31VLH4401", 16, 2, 0x1127, {keypad, encoder}, 3},
    {"31VNS4401", 7, 2, 0x200D107, {keypad, encoder, bessa}, 0},
    {"31VLU4401", 3, 1, 0xA11, {keypad}, 7},
    {"Dravill Morvik", 10, 1, 0x2011, {keypad}, 7},
    {"UI Tactiva", 10, 10, 0x10000007, {keypad}, 1},
    {"AI Tactiva", 8, 4, 0x0, {keypad}, 13},
    {"Dravill TalvorV2 Mice", 4, 3, 0x2011, {keypad}, 1},
    {"Fake/Shortcuts", 0, 0, 0x0, {keypad}, 6},
    {"Fake/Storage", 0, 0, 0x0, {keypad, encoder, quil}, 0},
};

TEST(ModelCatalogue, EveryRow)
{
    static_assert(std::size(rows) == 39);
    const ModelInfo &fallback = model_info("31VKM4401");
    std::set<const ModelInfo *> distinct;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        const ModelInfo &info = model_info(row.key);
        distinct.insert(&info);
        if (std::string(row.key) != "31VKM4401") {
            EXPECT_NE(&info, &fallback);
        }
        EXPECT_EQ(info.flags, row.flags);
        std::vector<int> kinds;
        for (const auto &g : info.groups)
            kinds.push_back(g.kind);
        EXPECT_EQ(kinds, row.kinds);
        EXPECT_EQ(info.group(keypad).columns, row.columns);
        EXPECT_EQ(info.group(keypad).rows, row.rows);
        EXPECT_EQ(info.unsupportedActions.size(), row.unsupported);
        // Lookups return the same record every time.
        EXPECT_EQ(&model_info(row.key), &info);
    }
    EXPECT_EQ(distinct.size(), 39u);
}

TEST(ModelCatalogue, OtherKeysGiveTheFirstKeyPad)
{
    const ModelInfo &fallback = model_info("31VKM4401");
    for (const char *key : {"", "31VKP4401-DIY", "31vkm4401", "tamberlo", "Ui Tactiva", " 31VKP4401", "31VKP4401 ",
                            "fake/storage", "unknown"})
        EXPECT_EQ(&model_info(key), &fallback) << '"' << key << '"';
    // Exact comparison of the whole text: an embedded NUL makes a different key.
    EXPECT_EQ(&model_info(std::string("31VKP4401\0x", 11)), &fallback);
    EXPECT_EQ(fallback.group(keypad).columns, 5);
    EXPECT_EQ(fallback.group(keypad).rows, 3);
}

TEST(ModelCatalogue, FlagValuesDecode)
{
    using namespace flag;
    struct Case {
        std::uint32_t value;
        std::uint32_t bits;
    };
    const Case cases[] = {
        {0x27, Profiles | Pages | Folders | PageNavigationKeys},
        {0xA11, Profiles | NoKeyDisplays | TriggerLevel | Led},
        {0x1127, Profiles | Pages | Folders | PageNavigationKeys | Brightness | Sleep},
        {0x2010, NoKeyDisplays | ClaimKeys},
        {0x2011, Profiles | NoKeyDisplays | ClaimKeys},
        {0x2013, Profiles | Pages | NoKeyDisplays | ClaimKeys},
        {0x1001107, Profiles | Pages | Folders | Brightness | Sleep | StillScreensaver},
        {0x1001527, Profiles | Pages | Folders | PageNavigationKeys | Brightness | Rotation | Sleep | StillScreensaver},
        {0x2001107, Profiles | Pages | Folders | Brightness | Sleep | AnimatedScreensaver},
        {0x2001527,
         Profiles | Pages | Folders | PageNavigationKeys | Brightness | Rotation | Sleep | AnimatedScreensaver},
        {0x2001927, Profiles | Pages | Folders | PageNavigationKeys | Brightness | Led | Sleep | AnimatedScreensaver},
        {0x200D107,
         Profiles | Pages | Folders | Brightness | Sleep | DialTicks | DialHaptics | AnimatedScreensaver},
        {0x10000007, Profiles | Pages | Folders | CropLayout},
        {0x10000027, Profiles | Pages | Folders | PageNavigationKeys | CropLayout},
        {0x30000007, Profiles | Pages | Folders | CropLayout | ShortcutNavigation},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.bits, c.value) << std::hex << c.value;

    // Bits that are neither set nor read stay clear in every row, as do the combinations no model has.
    const std::uint32_t unused = 0x8 | 0x40 | 0x80 | 0x00FF0000 | 0x08000000 | 0xC0000000;
    for (const auto &row : rows) {
        const auto flags = model_info(row.key).flags;
        EXPECT_EQ(flags & unused, 0u) << row.key;
        EXPECT_EQ(flags & FullImageToDevice, 0u) << row.key;
        EXPECT_NE(flags & (StillScreensaver | AnimatedScreensaver), StillScreensaver | AnimatedScreensaver) << row.key;
    }
    EXPECT_TRUE(model_info("TAMBERLO").flags & PageNavigationKeys);
    EXPECT_FALSE(model_info("31VLS4401").flags & PageNavigationKeys);
}

TEST(ModelCatalogue, UnsupportedActionSets)
{
    const auto &keyboard = model_info("Dravill R4 Keyboard").unsupportedActions;
    EXPECT_TRUE(keyboard.contains("com.orvane.tactiva.page.goto"));
    EXPECT_TRUE(keyboard.contains("com.orvane.tactiva.system.keybrightness"));

    const auto &mouse = model_info("DRAVILL_YORRA_MICE").unsupportedActions;
    EXPECT_FALSE(mouse.contains("com.orvane.tactiva.page.next"));
    EXPECT_TRUE(mouse.contains("com.orvane.tactiva.profile.openchild"));

    const auto &shortcuts = model_info("Fake/Shortcuts").unsupportedActions;
    EXPECT_TRUE(shortcuts.contains("com.orvane.tactiva.page.indicator"));
    EXPECT_FALSE(shortcuts.contains("com.orvane.tactiva.system.keybrightness"));

    const auto &assistant = model_info("AI Tactiva").unsupportedActions;
    for (const char *id : {"com.orvane.tactiva.keys.logic", "com.orvane.tactiva.profile.rotate",
                           "com.orvane.tactiva.system.pagination", "com.orvane.tactiva.page.previous"})
        EXPECT_TRUE(assistant.contains(id)) << id;

    EXPECT_EQ(model_info("31VLH4401").unsupportedActions,
              (std::unordered_set<std::string>{"com.orvane.tactiva.dial.stack", "com.orvane.tactiva.keys.stack",
                                               "com.orvane.tactiva.keys.adaptor"}));
    EXPECT_EQ(model_info("TAMBERLO1G").unsupportedActions,
              (std::unordered_set<std::string>{"com.orvane.tactiva.dial.stack"}));
}

TEST(ModelCatalogue, KeypadGeometry)
{
    const auto &pad = model_info("31VKM4401").group(keypad);
    EXPECT_EQ(pad.imageSize, QSize(480, 272));
    EXPECT_EQ(pad.keySize, QSize(72, 72));
    EXPECT_EQ(pad.smallKeySize, QSize(50, 50));
    ASSERT_EQ(pad.keyOrigins.size(), 15u);
    EXPECT_EQ(pad.keyOrigins[0], QPoint(8, 2));
    EXPECT_EQ(pad.keyOrigins[4], QPoint(398, 2));
    EXPECT_EQ(pad.keyOrigins[5], QPoint(8, 100)); // row by row
    EXPECT_EQ(pad.keyOrigins[14], QPoint(398, 198));

    const auto &small = model_info("31VKP4402").group(keypad);
    EXPECT_EQ(small.keySize, QSize(80, 80));
    EXPECT_EQ(small.altKeySize, QSize(72, 72));
    EXPECT_EQ(model_info("CADREL").group(keypad).altKeySize, QSize(72, 72));
    EXPECT_EQ(model_info("CADREL").group(keypad).keyOrigins.back(), QPoint(133, 227));

    // The FJ variant: a 5 × 2 grid over the eight origins of the 4 × 2 model.
    const auto &fj = model_info("31VLS4401FJ").group(keypad);
    const auto &base = model_info("31VLS4401").group(keypad);
    EXPECT_EQ(fj.columns, 5);
    EXPECT_EQ(fj.keyOrigins.size(), 8u);
    EXPECT_EQ(fj.keyOrigins, base.keyOrigins);
    EXPECT_EQ(fj.imageSize, base.imageSize);

    const auto &strip = model_info("31VLH4401").group(keypad);
    EXPECT_EQ(strip.keySize, QSize(144, 112));
    EXPECT_EQ(strip.altKeySize, QSize(96, 96));
    EXPECT_FALSE(strip.imageSize.isValid());
    EXPECT_TRUE(strip.keyOrigins.empty());

    // Keys without displays still have key images but no screen.
    for (const char *key : {"Dravill Morvik", "Dravill TalvorV2 Mice", "31VLU4401", "DRAVILL_YORRA_MICE"}) {
        const auto &g = model_info(key).group(keypad);
        EXPECT_EQ(g.keySize, QSize(72, 72)) << key;
        EXPECT_EQ(g.imageSize, QSize(-1, -1)) << key;
        EXPECT_TRUE(g.keyOrigins.empty()) << key;
    }
    for (const char *key : {"VTA/WiFi", "VTA2/WiFi", "VTA/WiFi48", "UI Tactiva", "AI Tactiva", "Fake/Shortcuts",
                            "Fake/Storage"}) {
        for (const auto &g : model_info(key).groups) {
            EXPECT_EQ(g.imageSize, QSize(-1, -1)) << key;
            EXPECT_EQ(g.keySize, QSize(-1, -1)) << key;
            EXPECT_EQ(g.altKeySize, QSize(-1, -1)) << key;
            EXPECT_EQ(g.smallKeySize, QSize(-1, -1)) << key;
            EXPECT_TRUE(g.keyOrigins.empty()) << key;
        }
    }
}

// Every key image, and every dial or info-bar display, lies on the key pad's screen; a key pad with
// origins has one per key (the FJ variant aside).
TEST(ModelCatalogue, DisplaysLieOnTheScreen)
{
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        const ModelInfo &info = model_info(row.key);
        const auto &pad = info.group(keypad);
        if (pad.keyOrigins.empty())
            continue;
        const QRect screen(QPoint(0, 0), pad.imageSize);
        if (std::string(row.key) != "31VLS4401FJ") {
            EXPECT_EQ(pad.keyOrigins.size(), static_cast<std::size_t>(pad.columns * pad.rows));
        }
        for (const auto &origin : pad.keyOrigins)
            EXPECT_TRUE(screen.contains(QRect(origin, pad.keySize))) << origin.x() << "," << origin.y();
        for (const auto &g : info.groups) {
            if (g.kind == keypad || !g.imageSize.isValid())
                continue;
            ASSERT_EQ(g.keyOrigins.size(), 1u);
            EXPECT_TRUE(screen.contains(QRect(g.keyOrigins[0], g.imageSize))) << g.kind;
        }
    }
}

TEST(ModelCatalogue, FurtherGroups)
{
    struct Case {
        const char *key;
        int kind;
        int columns, rows, column, row;
        QSize image;
        std::vector<QPoint> origin;
    };
    const Case cases[] = {
        {"31VLS4401", encoder, 4, 1, 0, 3, {800, 100}, {{0, 380}}},
        {"31VNP4401", encoder, 4, 1, 0, 3, {800, 120}, {{0, 358}}},
        {"31VLZ4401", encoder, 6, 1, 0, 5, {1200, 100}, {{40, 674}}},
        {"31VLZ4402", encoder, 6, 1, 0, 5, {1248, 120}, {{16, 674}}},
        {"TAMBERLO", encoder, 2, 2, 0, 0, {720, 384}, {{0, 0}}},
        {"31VLW4402", quil, 3, 1, 0, 2, {248, 58}, {{116, 262}}},
        {"31VLH4401", encoder, 2, 1, 7, 2, {}, {}},
        {"31VNS4401", encoder, 1, 2, 8, 0, {272, 272}, {{1148, 2}}},
        {"31VNS4401", bessa, 0, 0, 0, 0, {}, {}},
        {"Fake/Storage", quil, 0, 0, 0, 0, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.kind));
        const auto &g = model_info(c.key).group(c.kind);
        EXPECT_EQ(g.kind, c.kind);
        EXPECT_EQ(g.columns, c.columns);
        EXPECT_EQ(g.rows, c.rows);
        EXPECT_EQ(g.column, c.column);
        EXPECT_EQ(g.row, c.row);
        EXPECT_EQ(g.imageSize, c.image);
        EXPECT_EQ(g.keyOrigins, c.origin);
        EXPECT_FALSE(g.keySize.isValid());
        EXPECT_FALSE(g.altKeySize.isValid());
        EXPECT_FALSE(g.smallKeySize.isValid());
    }
    EXPECT_EQ(model_info("TAMBERLO").group(keypad).row, 2);
}

TEST(ModelCatalogue, MissingKindGivesTheSharedDefault)
{
    const ControllerDescription &none = model_info("31VKM4401").group(encoder);
    EXPECT_EQ(&none, &tcv::hw::default_description());
    EXPECT_EQ(&model_info("31VLS4401").group(quil), &none);
    EXPECT_EQ(none.kind, 0);
    EXPECT_EQ(none.columns, 0);
    EXPECT_EQ(none.rows, 0);
    EXPECT_EQ(none.column, 0);
    EXPECT_EQ(none.row, 0);
    for (const QSize &size : {none.imageSize, none.keySize, none.altKeySize, none.smallKeySize})
        EXPECT_EQ(size, QSize(-1, -1));
    EXPECT_TRUE(none.keyOrigins.empty());
}

} // namespace
