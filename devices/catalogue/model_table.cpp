#include "devices/catalogue/model_table.h"

#include <initializer_list>

namespace tcv::hw::detail {
namespace {

using TCVDeviceModelsCapabilities::ControllerDescription;
using Actions = std::unordered_set<std::string>;

constexpr std::int32_t keypad = 1;
constexpr std::int32_t encoder = 2;
constexpr std::int32_t quil = 3;
constexpr std::int32_t bessa = 4;

const QSize none; // -1 × -1: no such image

// Built-in actions that some models cannot offer.
Actions u1()
{
    return {"com.orvane.tactiva.page.next", "com.orvane.tactiva.page.previous",
            "com.orvane.tactiva.page.goto", "com.orvane.tactiva.page.indicator",
            "com.orvane.tactiva.profile.openchild", "com.orvane.tactiva.profile.backtoparent",
            "com.orvane.tactiva.system.keybrightness"};
}
Actions u2()
{
    return {"com.orvane.tactiva.profile.openchild", "com.orvane.tactiva.profile.backtoparent",
            "com.orvane.tactiva.system.keybrightness"};
}
Actions u3() { return {"com.orvane.tactiva.system.keybrightness"}; }
Actions u4() { return {"com.orvane.tactiva.dial.stack"}; }
Actions u5()
{
    return {"com.orvane.tactiva.dial.stack", "com.orvane.tactiva.keys.stack", "com.orvane.tactiva.keys.adaptor"};
}
Actions u6()
{
    Actions set = u1();
    set.insert({"com.orvane.tactiva.dial.stack", "com.orvane.tactiva.keys.stack",
                "com.orvane.tactiva.keys.adaptor", "com.orvane.tactiva.keys.logic",
                "com.orvane.tactiva.profile.rotate", "com.orvane.tactiva.system.pagination"});
    return set;
}
Actions u7()
{
    Actions set = u1();
    set.erase("com.orvane.tactiva.system.keybrightness");
    return set;
}

// Key origins row by row: for each y value, the x values in order.
std::vector<QPoint> origins(std::initializer_list<int> xs, std::initializer_list<int> ys)
{
    std::vector<QPoint> out;
    out.reserve(xs.size() * ys.size());
    for (int y : ys)
        for (int x : xs)
            out.emplace_back(x, y);
    return out;
}

// Key geometry of a Keypad group: full-screen size, key size, second and third key sizes, origins.
struct KeyGeometry {
    QSize image;
    QSize key;
    QSize alt;
    QSize small;
    std::vector<QPoint> origins;
};

// Keys without displays of their own still have key images (for the on-screen feedback windows).
KeyGeometry keys_only() { return {none, {72, 72}, {72, 72}, {50, 50}, {}}; }

ControllerDescription keypad_group(int columns, int rows, KeyGeometry geometry, int column = 0, int row = 0)
{
    return {keypad, columns, rows, column, row, geometry.image, geometry.key, geometry.alt, geometry.small,
            std::move(geometry.origins)};
}

// An Encoder, Quil or Bessa group: its display size and the display's one origin, no key sizes.
ControllerDescription display_group(std::int32_t kind, int columns, int rows, int column, int row,
                                    QSize image = none, std::vector<QPoint> origin = {})
{
    return {kind, columns, rows, column, row, image, none, none, none, std::move(origin)};
}

} // namespace

std::unordered_map<std::string, ModelInfo> build_model_table()
{
    std::unordered_map<std::string, ModelInfo> table;
    auto add = [&table](std::initializer_list<const char *> keys, std::vector<ControllerDescription> groups,
                        std::uint32_t flags, const Actions &unsupported) {
        for (const char *key : keys)
            table.emplace(key, ModelInfo{groups, flags, unsupported});
    };
    const Actions offers_all;

    // The maker's key pads with displays.
    add({"31VKM4401"},
        {keypad_group(5, 3, {{480, 272}, {72, 72}, {72, 72}, {50, 50},
                             origins({8, 106, 203, 300, 398}, {2, 100, 198})})},
        0x1001527, offers_all);
    add({"31VKM4402", "31VLM4401"},
        {keypad_group(5, 3, {{480, 272}, {72, 72}, {72, 72}, {50, 50},
                             origins({11, 108, 205, 302, 399}, {5, 102, 199})})},
        0x2001527, offers_all);
    add({"31VLY4401"},
        {keypad_group(5, 3, {{480, 272}, {72, 72}, {72, 72}, {50, 50},
                             origins({10, 107, 205, 302, 399}, {2, 100, 198})})},
        0x2001527, offers_all);
    add({"31VKP4401", "31VKP4402"},
        {keypad_group(3, 2, {{320, 240}, {80, 80}, {72, 72}, {50, 50}, origins({12, 119, 227}, {27, 134})})},
        0x1001527, offers_all);
    add({"31VKR4401", "31VKR4402"},
        {keypad_group(8, 4, {{1024, 600}, {96, 96}, {96, 96}, {72, 72},
                             origins({14, 142, 270, 398, 526, 654, 784, 912}, {47, 182, 317, 452})})},
        0x2001527, offers_all);

    // The parent company's peripherals: macro keys without displays.
    add({"Dravill R4 Keyboard"}, {keypad_group(4, 1, keys_only())}, 0x2010, u1());
    add({"Dravill R6 Keyboard", "DRAVILL_FENNICK_KBD", "DRAVILL_ZINVARY_KBD", "DRAVILL_ZINVARY_PILKA_KBD",
         "DRAVILL_QADRIN_KBD"},
        {keypad_group(1, 6, keys_only())}, 0x2010, u1());
    add({"RAVIK V5 Gamepad"}, {keypad_group(5, 1, keys_only())}, 0x2010, u1());
    add({"DRAVILL_MERROW_KBD"}, {keypad_group(1, 7, keys_only())}, 0x2010, u1());
    add({"DRAVILL_YORRA_MICE"}, {keypad_group(1, 8, keys_only())}, 0x2013, u2());

    // Virtual devices of phones and tablets.
    add({"VTA/WiFi"}, {keypad_group(5, 3, {})}, 0x27, u3());
    add({"VTA2/WiFi"}, {keypad_group(8, 8, {})}, 0x30000007, u3());
    add({"VTA/WiFi48"}, {keypad_group(8, 6, {})}, 0x10000027, u3());

    // Key pads with dials, touch strips or touch panels.
    const KeyGeometry vls{{800, 480}, {120, 120}, {120, 120}, {100, 100}, origins({13, 232, 451, 670}, {12, 172})};
    const auto vls_strip = display_group(encoder, 4, 1, 0, 3, {800, 100}, {{0, 380}});
    add({"31VLS4401"}, {keypad_group(4, 2, vls), vls_strip}, 0x2001107, offers_all);
    // The FJ variant shows a 5 × 2 grid but keeps the screen geometry of the 4 × 2 model.
    add({"31VLS4401FJ"}, {keypad_group(5, 2, vls), vls_strip}, 0x2001107, offers_all);
    add({"31VNP4401"},
        {keypad_group(5, 2, {{800, 480}, {112, 112}, {112, 112}, {96, 96},
                             origins({19, 182, 345, 508, 671}, {9, 175})}),
         display_group(encoder, 4, 1, 0, 3, {800, 120}, {{0, 358}})},
        0x2001107, offers_all);
    add({"31VLZ4401"},
        {keypad_group(9, 4, {{1280, 800}, {112, 112}, {112, 112}, {96, 96},
                             origins({11, 154, 298, 441, 585, 728, 872, 1015, 1159}, {32, 176, 318, 462})}),
         display_group(encoder, 6, 1, 0, 5, {1200, 100}, {{40, 674}})},
        0x1001107, offers_all);
    add({"31VLZ4402"},
        {keypad_group(9, 4, {{1280, 800}, {112, 112}, {112, 112}, {96, 96},
                             origins({10, 153, 297, 441, 584, 727, 871, 1014, 1158}, {32, 176, 318, 462})}),
         display_group(encoder, 6, 1, 0, 5, {1248, 120}, {{16, 674}})},
        0x1001107, offers_all);
    add({"TAMBERLO", "TAMBERLO1G"},
        {keypad_group(3, 4, {{720, 1280}, {160, 160}, {160, 160}, {120, 120},
                             origins({56, 280, 504}, {443, 667, 891, 1115})},
                      0, 2),
         display_group(encoder, 2, 2, 0, 0, {720, 384}, {{0, 0}})},
        0x2001927, u4());
    add({"CADREL"},
        {keypad_group(2, 3, {{240, 320}, {80, 80}, {72, 72}, {50, 50}, origins({26, 133}, {12, 119, 227})})},
        0x1001107, offers_all);
    add({"31VLW4401", "31VLW4402"},
        {keypad_group(4, 2, {{480, 320}, {96, 96}, {96, 96}, {72, 72}, origins({3, 129, 255, 381}, {9, 135})}),
         display_group(quil, 3, 1, 0, 2, {248, 58}, {{116, 262}})},
        0x2001107, offers_all);
    add({"31VLH4401"},
        {keypad_group(16, 2, {none, {144, 112}, {96, 96}, {72, 72}, {}}), display_group(encoder, 2, 1, 7, 2)},
        0x1127, u5());
    add({"31VNS4401"},
        {keypad_group(7, 2, {{1424, 280}, {112, 112}, {112, 112}, {96, 96},
                             origins({47, 201, 355, 509, 664, 818, 972}, {6, 162})}),
         display_group(encoder, 1, 2, 8, 0, {272, 272}, {{1148, 2}}), display_group(bessa, 0, 0, 0, 0)},
        0x200D107, offers_all);
    add({"31VLU4401"}, {keypad_group(3, 1, keys_only())}, 0xA11, u1());
    add({"Dravill Morvik"}, {keypad_group(10, 1, keys_only())}, 0x2011, u1());

    // The on-screen panel and the assistant's virtual device.
    add({"UI Tactiva"}, {keypad_group(10, 10, {})}, 0x10000007, u3());
    add({"AI Tactiva"}, {keypad_group(8, 4, {})}, 0x0, u6());
    add({"Dravill TalvorV2 Mice"}, {keypad_group(4, 3, keys_only())}, 0x2011, u3());

    // Pseudo models: the shortcut tiles and the temporary device of an action-pack export.
    add({"Fake/Shortcuts"}, {keypad_group(0, 0, {})}, 0x0, u7());
    add({"Fake/Storage"},
        {keypad_group(0, 0, {}), display_group(encoder, 0, 0, 0, 0), display_group(quil, 0, 0, 0, 0)}, 0x0, offers_all);
    return table;
}

} // namespace tcv::hw::detail
