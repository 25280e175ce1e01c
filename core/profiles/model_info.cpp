#include "core/profiles/model_info.h"

#include <initializer_list>
#include <unordered_map>

namespace tcv::hw {
namespace {

using TCVDeviceModelsCapabilities::ControllerDescription;
using Actions = std::unordered_set<std::string>;

constexpr std::int32_t keypad = 1;
constexpr std::int32_t encoder = 2;
constexpr std::int32_t quil = 3;
constexpr std::int32_t bessa = 4;

const ControllerDescription default_description{};

// Built-in actions that some models cannot show.
const Actions &u1()
{
    static const Actions set{"com.orvane.tactiva.page.next", "com.orvane.tactiva.page.previous",
                             "com.orvane.tactiva.page.goto", "com.orvane.tactiva.page.indicator",
                             "com.orvane.tactiva.profile.openchild",
                             "com.orvane.tactiva.profile.backtoparent",
                             "com.orvane.tactiva.system.keybrightness"};
    return set;
}
const Actions u2{"com.orvane.tactiva.profile.openchild", "com.orvane.tactiva.profile.backtoparent",
                 "com.orvane.tactiva.system.keybrightness"};
const Actions u3{"com.orvane.tactiva.system.keybrightness"};
const Actions u4{"com.orvane.tactiva.dial.stack"};
const Actions u5{"com.orvane.tactiva.dial.stack", "com.orvane.tactiva.keys.stack",
                 "com.orvane.tactiva.keys.adaptor"};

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

ControllerDescription grid(std::int32_t kind, std::int32_t columns, std::int32_t rows,
                           std::int32_t column = 0, std::int32_t row = 0)
{
    return {kind, columns, rows, column, row};
}

std::unordered_map<std::string, ModelInfo> build_table()
{
    std::unordered_map<std::string, ModelInfo> table;
    auto add = [&table](std::initializer_list<const char *> keys,
                        std::vector<ControllerDescription> groups, std::uint32_t flags,
                        const Actions &unsupported) {
        for (const char *key : keys)
            table.emplace(key, ModelInfo{groups, flags, unsupported});
    };
    const Actions none;

    add({"31VKM4401"}, {grid(keypad, 5, 3)}, 0x1001527, none);
    add({"31VKM4402", "31VLM4401", "31VLY4401"}, {grid(keypad, 5, 3)}, 0x2001527, none);
    add({"31VKP4401", "31VKP4402"}, {grid(keypad, 3, 2)}, 0x1001527, none);
    add({"31VKR4401", "31VKR4402"}, {grid(keypad, 8, 4)}, 0x2001527, none);
    add({"Dravill R4 Keyboard"}, {grid(keypad, 4, 1)}, 0x2010, u1());
    add({"Dravill R6 Keyboard", "DRAVILL_FENNICK_KBD", "DRAVILL_ZINVARY_KBD",
         "DRAVILL_ZINVARY_PILKA_KBD", "DRAVILL_QADRIN_KBD"},
        {grid(keypad, 1, 6)}, 0x2010, u1());
    add({"RAVIK V5 Gamepad"}, {grid(keypad, 5, 1)}, 0x2010, u1());
    add({"DRAVILL_MERROW_KBD"}, {grid(keypad, 1, 7)}, 0x2010, u1());
    add({"DRAVILL_YORRA_MICE"}, {grid(keypad, 1, 8)}, 0x2013, u2);
    add({"VTA/WiFi"}, {grid(keypad, 5, 3)}, 0x27, u3);
    add({"VTA2/WiFi"}, {grid(keypad, 8, 8)}, 0x30000007, u3);
    add({"VTA/WiFi48"}, {grid(keypad, 8, 6)}, 0x10000027, u3);
    add({"31VLS4401"}, {grid(keypad, 4, 2), grid(encoder, 4, 1, 0, 3)}, 0x2001107, none);
    add({"31VLS4401FJ", "31VNP4401"}, {grid(keypad, 5, 2), grid(encoder, 4, 1, 0, 3)}, 0x2001107,
        none);
    add({"31VLZ4401", "31VLZ4402"}, {grid(keypad, 9, 4), grid(encoder, 6, 1, 0, 5)}, 0x1001107,
        none);
    add({"TAMBERLO", "TAMBERLO1G"}, {grid(keypad, 3, 4, 0, 2), grid(encoder, 2, 2)}, 0x2001927, u4);
    add({"CADREL"}, {grid(keypad, 2, 3)}, 0x1001107, none);
    add({"31VLW4401", "31VLW4402"}, {grid(keypad, 4, 2), grid(quil, 3, 1, 0, 2)}, 0x2001107, none);
    add({"31VLH4401"}, {grid(keypad, 16, 2), grid(encoder, 2, 1, 7, 2)}, 0x1127, u5);
    add({"31VNS4401"}, {grid(keypad, 7, 2), grid(encoder, 1, 2, 8, 0), grid(bessa, 0, 0)},
        0x200D107, none);
    add({"31VLU4401"}, {grid(keypad, 3, 1)}, 0xA11, u1());
    add({"Dravill Morvik"}, {grid(keypad, 10, 1)}, 0x2011, u1());
    add({"UI Tactiva"}, {grid(keypad, 10, 10)}, 0x10000007, u3);
    add({"AI Tactiva"}, {grid(keypad, 8, 4)}, 0x0, u6());
    add({"Dravill TalvorV2 Mice"}, {grid(keypad, 4, 3)}, 0x2011, u3);
    add({"Fake/Shortcuts"}, {grid(keypad, 0, 0)}, 0x0, u7());
    add({"Fake/Storage"}, {grid(keypad, 0, 0), grid(encoder, 0, 0), grid(quil, 0, 0)}, 0x0, none);
    return table;
}

} // namespace

const TCVDeviceModelsCapabilities::ControllerDescription &ModelInfo::group(std::int32_t kind) const noexcept
{
    for (const auto &g : groups)
        if (g.kind == kind)
            return g;
    return default_description;
}

const ModelInfo &model_info(const std::string &key)
{
    static const auto table = build_table();
    if (const auto it = table.find(key); it != table.end())
        return it->second;
    return table.at("31VKM4401");
}

} // namespace tcv::hw
