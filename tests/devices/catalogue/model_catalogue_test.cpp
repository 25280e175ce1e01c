#include <gtest/gtest.h>

#include <QRect>

#include "devices/catalogue/model_info.h"

namespace {

using tcv::hw::model_info;
using tcv::hw::ModelInfo;
using TCVDeviceModelsCapabilities::ControllerDescription;
namespace flag = tcv::hw::model_flag;

constexpr int keypad = 1, encoder = 2, quil = 3, bessa = 4;

// Every model the catalogue knows, for the checks that hold for all of them.
const char *const models[] = {
    "31VKM4401", "31VKM4402", "31VLM4401", "31VLY4401", "31VKP4401", "31VKP4402", "31VKR4401", "31VKR4402",
    "Dravill R4 Keyboard", "Dravill R6 Keyboard", "RAVIK V5 Gamepad", "DRAVILL_FENNICK_KBD", "DRAVILL_ZINVARY_KBD",
    "DRAVILL_ZINVARY_PILKA_KBD", "DRAVILL_QADRIN_KBD", "DRAVILL_MERROW_KBD", "DRAVILL_YORRA_MICE", "VTA/WiFi",
    "VTA2/WiFi", "VTA/WiFi48", "31VLS4401", "31VLS4401FJ", "31VNP4401", "31VLZ4401", "31VLZ4402", "TAMBERLO",
    "TAMBERLO1G", "CADREL", "31VLW4401", "31VLW4402", "31VLH4401", "31VNS4401", "31VLU4401", "Dravill Morvik",
    "UI Tactiva", "AI Tactiva", "Dravill TalvorV2 Mice", "Fake/Shortcuts", "Fake/Storage",
};

// What callers ask of a model: how many keys it has and how big their images are, whether it
// has pages, folders and displays on its keys, and which further controls it brings.
TEST(ModelCatalogue, WhatCallersAskOfAModel)
{
    struct Case {
        const char *key;
        int keys;
        QSize key_size;
        bool pages;
        bool folders;
        bool key_displays;
        std::vector<int> controls; // kinds beyond the key pad, in order
    };
    const Case cases[] = {
        {"31VKM4401", 15, {72, 72}, true, true, true, {}},
        {"31VKP4402", 6, {80, 80}, true, true, true, {}},
        {"31VKR4401", 32, {96, 96}, true, true, true, {}},
        {"31VLS4401", 8, {120, 120}, true, true, true, {encoder}},
        {"31VLS4401FJ", 10, {120, 120}, true, true, true, {encoder}},
        {"31VLW4401", 8, {96, 96}, true, true, true, {quil}},
        {"31VNS4401", 14, {112, 112}, true, true, true, {encoder, bessa}},
        {"31VLH4401", 32, {144, 112}, true, true, true, {encoder}},
        {"TAMBERLO", 12, {160, 160}, true, true, true, {encoder}},
        {"Dravill R4 Keyboard", 4, {72, 72}, false, false, false, {}},
        {"DRAVILL_YORRA_MICE", 8, {72, 72}, true, false, false, {}},
        {"31VLU4401", 3, {72, 72}, false, false, false, {}},
        {"VTA/WiFi", 15, {}, true, true, true, {}},
        {"AI Tactiva", 32, {}, false, false, true, {}},
        {"Fake/Shortcuts", 0, {}, false, false, true, {}},
        {"Fake/Storage", 0, {}, false, false, true, {encoder, quil}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const ModelInfo &info = model_info(c.key);
        const auto &pad = info.group(keypad);
        EXPECT_EQ(pad.columns * pad.rows, c.keys);
        EXPECT_EQ(pad.keySize, c.key_size);
        EXPECT_EQ((info.flags & flag::Pages) != 0, c.pages);
        EXPECT_EQ((info.flags & flag::Folders) != 0, c.folders);
        EXPECT_EQ((info.flags & flag::NoKeyDisplays) == 0, c.key_displays);
        std::vector<int> controls;
        for (const auto &g : info.groups)
            if (g.kind != keypad)
                controls.push_back(g.kind);
        EXPECT_EQ(controls, c.controls);
        for (int kind : c.controls)
            EXPECT_EQ(info.group(kind).kind, kind);
    }
}

TEST(ModelCatalogue, EveryModelIsItsOwnStableRecord)
{
    const ModelInfo &fallback = model_info("31VKM4401");
    std::set<const ModelInfo *> distinct;
    for (const char *key : models) {
        SCOPED_TRACE(key);
        const ModelInfo &info = model_info(key);
        distinct.insert(&info);
        EXPECT_EQ(&model_info(key), &info);
        if (std::string(key) != "31VKM4401") {
            EXPECT_NE(&info, &fallback);
        }
        // A screensaver is still or animated, never both.
        EXPECT_NE(info.flags & (flag::StillScreensaver | flag::AnimatedScreensaver),
                  flag::StillScreensaver | flag::AnimatedScreensaver);
    }
    EXPECT_EQ(distinct.size(), std::size(models));
}

TEST(ModelCatalogue, OtherKeysGiveTheFirstKeyPad)
{
    const ModelInfo &fallback = model_info("31VKM4401");
    for (const char *key : {"", "31VKP4401-DIY", "31vkm4401", "tamberlo", "Ui Tactiva", " 31VKP4401", "31VKP4401 ",
                            "fake/storage", "unknown"})
        EXPECT_EQ(&model_info(key), &fallback) << '"' << key << '"';
    // Exact comparison of the whole text: an embedded NUL makes a different key.
    EXPECT_EQ(&model_info(std::string("31VKP4401\0x", 11)), &fallback);
    EXPECT_EQ(fallback.group(keypad).columns * fallback.group(keypad).rows, 15);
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
    for (const char *key : models) {
        SCOPED_TRACE(key);
        const ModelInfo &info = model_info(key);
        const auto &pad = info.group(keypad);
        if (pad.keyOrigins.empty())
            continue;
        const QRect screen(QPoint(0, 0), pad.imageSize);
        if (std::string(key) != "31VLS4401FJ") {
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
