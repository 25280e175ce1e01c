#include "devices/factories/model_descriptions.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "devices/factories/model_unit.h"

namespace tcv::hw {
namespace {

using enum unit_class;

constexpr std::int32_t bmp = 0, jpeg = 2, pixel_map = 7;

constexpr TCVTransform2D upright{};
constexpr TCVTransform2D half_turn{-1, 0, 0, -1};
constexpr TCVTransform2D diagonal{0, 1, 1, 0};
constexpr TCVTransform2D quarter_left{0, -1, 1, 0};
constexpr TCVTransform2D quarter_right{0, 1, -1, 0};

// Where each key's tile starts inside the full-screen image, by tile number; tiles count from 1,
// so entry 0 is unused.
constexpr std::int32_t mini_origins[] = {0, 0, 12, 27, 119, 27, 227, 27, 12, 134, 119, 134, 227, 134};
constexpr std::int32_t cadrel_origins[] = {0, 0, 26, 12, 133, 12, 26, 119, 133, 119, 26, 227, 133, 227};

// One row of the key-pad table: the model's values where they differ from the protocol object's
// defaults.
struct key_pad {
    unit_class cls, sameAs = none; // a second class with exactly the same values
    std::int32_t columns = -1, rows = -1, extraKeys = 0;
    QSize screen{-1, -1}, key{-1, -1}, keyWhilePressed{-1, -1};
    std::uint8_t retina = 0;
    TCVTransform2D transform{};
    std::int32_t keyFormat = -1, keyQuality = -1;
    std::int32_t fullFormat = -1, fullQuality = -1, fullQualityLow = -1;
    std::uint8_t logo = 1;
    std::int32_t logoFormat = -1, logoQuality = -1;
    std::uint64_t logoMaxBytes = 0;
    std::int32_t logoPasses = 0;
    TCVValueRange brightness{};
    const std::int32_t *origins = nullptr; // set: full images and logos go tile by tile
    std::uint8_t screenSaver = 1, hardwareSleepTimer = 1, accessories = 1;
    std::int32_t serial = 14;
    std::uint8_t brightnessSupported = 1, sleepSupported = 1;
    TCVValueRange secondRange{};
    std::int32_t preheatDelay = 0, keepAlivePeriod = -1;
};

// Most key pads take JPEG key, screen and logo images; these are their shared values.
constexpr std::int32_t logo_quality = 98, full_quality = 90, full_quality_low = 75;

const key_pad key_pads[] = {
    {.cls = TCVHW31VKM4401Imp, .columns = 5, .rows = 3, .screen = {480, 272}, .key = {72, 72},
     .keyWhilePressed = {50, 50}, .transform = half_turn, .keyFormat = bmp, .fullFormat = bmp, .logoFormat = bmp,
     .brightness = {10, 70}, .hardwareSleepTimer = 0, .serial = 12},
    {.cls = TCVHW31VKM4402Imp, .columns = 5, .rows = 3, .screen = {480, 272}, .key = {72, 72},
     .keyWhilePressed = {50, 50}, .transform = half_turn, .keyFormat = jpeg, .keyQuality = 90, .fullFormat = jpeg,
     .fullQuality = full_quality, .fullQualityLow = full_quality_low, .logoFormat = jpeg,
     .logoQuality = logo_quality, .logoMaxBytes = 194560, .brightness = {4, 100}, .hardwareSleepTimer = 0},
    {.cls = TCVHW31VLM4401Imp, .sameAs = TCVHW31VLY4401Imp,
     .columns = 5, .rows = 3, .screen = {480, 272}, .key = {72, 72},
     .keyWhilePressed = {50, 50}, .transform = half_turn, .keyFormat = jpeg, .keyQuality = 97, .fullFormat = jpeg,
     .fullQuality = full_quality, .fullQualityLow = full_quality_low, .logoFormat = jpeg,
     .logoQuality = logo_quality, .logoMaxBytes = 194560, .brightness = {3, 100}},
    {.cls = TCVHW31VKP4401Imp, .columns = 3, .rows = 2, .screen = {320, 240}, .key = {80, 80},
     .keyWhilePressed = {50, 50}, .transform = diagonal, .keyFormat = bmp, .fullFormat = bmp, .logoFormat = bmp,
     .brightness = {3, 100}, .origins = mini_origins, .hardwareSleepTimer = 0, .serial = 12},
    {.cls = TCVHW31VKP4402Imp, .columns = 3, .rows = 2, .screen = {320, 240}, .key = {80, 80},
     .keyWhilePressed = {50, 50}, .transform = diagonal, .keyFormat = bmp, .fullFormat = bmp, .logoFormat = bmp,
     .brightness = {3, 100}, .origins = mini_origins},
    {.cls = TCVHW31VKR4401Imp, .columns = 8, .rows = 4, .screen = {1024, 600}, .key = {96, 96},
     .keyWhilePressed = {72, 72}, .retina = 1, .transform = half_turn, .keyFormat = jpeg, .keyQuality = 90,
     .fullFormat = jpeg, .fullQuality = full_quality, .fullQualityLow = full_quality_low, .logoFormat = jpeg,
     .logoQuality = logo_quality, .logoMaxBytes = 614400, .brightness = {4, 100}, .hardwareSleepTimer = 0},
    {.cls = TCVHW31VKR4402Imp, .columns = 8, .rows = 4, .screen = {1024, 600}, .key = {96, 96},
     .keyWhilePressed = {72, 72}, .retina = 1, .transform = half_turn, .keyFormat = jpeg, .keyQuality = 90,
     .fullFormat = jpeg, .fullQuality = full_quality, .fullQualityLow = full_quality_low, .logoFormat = jpeg,
     .logoQuality = logo_quality, .logoMaxBytes = 614400, .brightness = {4, 100}},
    {.cls = TCVHW31VLS4401Imp, .sameAs = TCVHW31VLS4401FJImp,
     .columns = 4, .rows = 2, .screen = {800, 480}, .key = {120, 120},
     .keyWhilePressed = {100, 100}, .retina = 1, .transform = upright, .keyFormat = jpeg, .keyQuality = 90,
     .fullFormat = jpeg, .fullQuality = full_quality, .fullQualityLow = full_quality_low, .logoFormat = jpeg,
     .logoQuality = logo_quality, .logoMaxBytes = 256000, .brightness = {4, 100}},
    {.cls = TCVHW31VNP4401Imp, .columns = 5, .rows = 2, .screen = {800, 480}, .key = {112, 112},
     .keyWhilePressed = {96, 96}, .retina = 1, .transform = upright, .keyFormat = jpeg, .keyQuality = 90,
     .fullFormat = jpeg, .fullQuality = full_quality, .fullQualityLow = full_quality_low, .logoFormat = jpeg,
     .logoQuality = logo_quality, .logoMaxBytes = 256000, .brightness = {4, 100}},
    {.cls = TCVHW31VLZ4401Imp, .sameAs = TCVHW31VLZ4402Imp,
     .columns = 9, .rows = 4, .screen = {1280, 800}, .key = {112, 112},
     .keyWhilePressed = {96, 96}, .retina = 1, .transform = quarter_left, .keyFormat = jpeg, .keyQuality = 90,
     .fullFormat = jpeg, .fullQuality = full_quality, .fullQualityLow = full_quality_low, .logoFormat = jpeg,
     .logoQuality = logo_quality, .logoMaxBytes = 256000, .brightness = {4, 100}},
    {.cls = TCVHW31VNS4401Imp, .columns = 7, .rows = 2, .screen = {1424, 280}, .key = {112, 112},
     .keyWhilePressed = {96, 96}, .retina = 1, .transform = quarter_right, .keyFormat = jpeg, .keyQuality = 90,
     .fullFormat = jpeg, .fullQuality = full_quality, .fullQualityLow = full_quality_low, .logoFormat = jpeg,
     .logoQuality = logo_quality, .logoMaxBytes = 256000, .brightness = {4, 100}},
    {.cls = TCVHW31VLW4401Imp, .sameAs = TCVHW31VLW4402Imp,
     .columns = 4, .rows = 2, .extraKeys = 2, .screen = {480, 320}, .key = {96, 96},
     .keyWhilePressed = {72, 72}, .retina = 1, .transform = half_turn, .keyFormat = jpeg, .keyQuality = 97,
     .fullFormat = jpeg, .fullQuality = 97, .fullQualityLow = full_quality_low, .logoFormat = jpeg,
     .logoQuality = logo_quality, .logoMaxBytes = 256000, .brightness = {3, 100}},
    {.cls = TCVHW31VLH4401Imp, .columns = 16, .rows = 2, .key = {144, 112}, .keyWhilePressed = {144, 112},
     .retina = 1, .transform = upright, .keyFormat = jpeg, .keyQuality = 90, .logo = 0, .brightness = {1, 100},
     .screenSaver = 0, .accessories = 0},
    {.cls = TCVHW31VLU4401Imp, .columns = 1, .rows = 3, .key = {72, 72}, .keyWhilePressed = {50, 50}, .retina = 1,
     .transform = upright, .keyFormat = pixel_map, .logo = 0, .screenSaver = 0, .hardwareSleepTimer = 0,
     .accessories = 0, .brightnessSupported = 0, .sleepSupported = 0, .secondRange = {0, 70}},
    {.cls = TCVHWTAMBERLOImp, .columns = 3, .rows = 4, .screen = {720, 1280}, .key = {160, 160},
     .keyWhilePressed = {120, 120}, .retina = 1, .transform = upright, .keyFormat = jpeg, .keyQuality = 90,
     .fullFormat = jpeg, .fullQuality = full_quality, .fullQualityLow = full_quality_low, .logo = 0,
     .logoFormat = jpeg, .logoQuality = logo_quality, .brightness = {4, 100}, .hardwareSleepTimer = 0,
     .accessories = 0, .preheatDelay = 200, .keepAlivePeriod = 500},
    {.cls = TCVHWCADRELImp, .columns = 2, .rows = 3, .screen = {240, 320}, .key = {80, 80},
     .keyWhilePressed = {50, 50}, .transform = diagonal, .keyFormat = bmp, .fullFormat = bmp, .logoFormat = bmp,
     .logoPasses = 2, .brightness = {3, 100}, .origins = cadrel_origins, .hardwareSleepTimer = 0},
};

// The key pads behind the network dock and their USB twins, whose values they share.
constexpr std::pair<unit_class, unit_class> dock_twins[] = {
    {TCVHW31VKM4402HaldenImp, TCVHW31VKM4402Imp}, {TCVHW31VLM4401HaldenImp, TCVHW31VLM4401Imp},
    {TCVHW31VKP4401HaldenImp, TCVHW31VKP4401Imp}, {TCVHW31VKP4402HaldenImp, TCVHW31VKP4402Imp},
    {TCVHW31VKR4401HaldenImp, TCVHW31VKR4401Imp}, {TCVHW31VKR4402HaldenImp, TCVHW31VKR4402Imp},
    {TCVHW31VLS4401HaldenImp, TCVHW31VLS4401Imp}, {TCVHW31VLZ4401HaldenImp, TCVHW31VLZ4401Imp},
    {TCVHW31VLZ4402HaldenImp, TCVHW31VLZ4402Imp}, {TCVHW31VLW4401HaldenImp, TCVHW31VLW4401Imp},
    {TCVHW31VLY4401HaldenImp, TCVHW31VLY4401Imp}, {TCVHW31VLU4401HaldenImp, TCVHW31VLU4401Imp},
};

// Key grids of the peripherals reached through the lighting software and of the parent company's
// HID peripherals.
struct grid {
    unit_class cls;
    std::int32_t columns, rows;
};
constexpr grid lighting_grids[] = {
    {TCVHWR4KeysImp, 4, 1}, {TCVHWR6KeysImp, 1, 6}, {TCVHWMorvikImp, 10, 1},
    {TCVHWTalvorV2Imp, 4, 3}, {TCVHWRavikV5Imp, 5, 1},
};
constexpr grid vexil_grids[] = {
    {TCVHWVexilR6KeysImp, 1, 6}, {TCVHWVexilT7KeysImp, 1, 7}, {TCVHWVexilYorraImp, 1, 8},
};

const key_pad *key_pad_of(unit_class cls)
{
    const auto it = std::find_if(std::begin(key_pads), std::end(key_pads),
                                 [cls](const key_pad &r) { return r.cls == cls || r.sameAs == cls; });
    return it == std::end(key_pads) ? nullptr : it;
}

const grid *grid_of(const grid *begin, const grid *end, unit_class cls)
{
    const auto it = std::find_if(begin, end, [cls](const grid &r) { return r.cls == cls; });
    return it == end ? nullptr : it;
}

const unit_class *twin_of(unit_class cls)
{
    for (const auto &[dock, usb] : dock_twins)
        if (dock == cls)
            return &usb;
    return nullptr;
}

void set_transforms(TCVHWCommImp &unit, const TCVTransform2D &t)
{
    unit.keyTransform = unit.stripTransform = unit.screenTransform = unit.logoTransform = t;
}

void describe_key_pad(TCVHWCommModelImp &unit, const key_pad &v)
{
    unit.physicalUnit = 1;
    unit.columns = v.columns;
    unit.rows = v.rows;
    unit.extraKeys = v.extraKeys;
    unit.screenSize = v.screen;
    unit.keyImageSize = v.key;
    unit.keyIconSize = v.keyWhilePressed;
    unit.retina = v.retina;
    set_transforms(unit, v.transform);
    unit.keyImageFormat = v.keyFormat;
    unit.keyImageQuality = v.keyQuality;
    unit.fullImageFormat = v.fullFormat;
    unit.fullImageQuality = v.fullQuality;
    unit.fullImageQualityLow = v.fullQualityLow;
    unit.logoSupported = v.logo;
    unit.logoImageFormat = v.logoFormat;
    unit.logoImageQuality = v.logoQuality;
    unit.logoMaxBytes = v.logoMaxBytes;
    unit.logoCount = v.logoPasses;
    unit.brightnessRange = v.brightness;
    unit.keyOriginTable = v.origins;
    unit.tiledDisplay = unit.tiledLogo = v.origins ? 1 : 0;
    unit.screenSaverSupported = v.screenSaver;
    unit.hardwareSleepTimer = v.hardwareSleepTimer;
    unit.accessoriesSection = v.accessories;
    unit.serialMaxLength = v.serial;
    unit.brightnessSupported = v.brightnessSupported;
    unit.sleepSupported = v.sleepSupported;
    unit.secondRange = v.secondRange;
    unit.preheatDelay = v.preheatDelay;
    unit.keepAliveEnabled = v.keepAlivePeriod > 0 ? 1 : 0;
    unit.keepAlivePeriod = v.keepAlivePeriod;
}

// The network dock itself has no keys and no images.
void describe_dock(TCVHWCommModelImp &unit)
{
    unit.physicalUnit = 1;
    unit.serialMaxLength = 14;
    unit.rectUploadBacklog = 1;
    unit.columns = unit.rows = 0;
    unit.screenSize = unit.keyImageSize = unit.keyIconSize = QSize(0, 0);
    unit.sleepSupported = 0;
    unit.hardwareSleepTimer = 0;
    unit.screenSaverSupported = 0;
    unit.accessoriesSection = 0;
}

void describe_peripheral(TCVHWCommModelImp &unit, const grid &g)
{
    unit.physicalUnit = 1;
    unit.columns = g.columns;
    unit.rows = g.rows;
    unit.keyImageSize = QSize(72, 72);
    unit.keyIconSize = QSize(50, 50);
    unit.brightnessSupported = 0;
    unit.sleepSupported = 0;
}

void describe_lighting_peripheral(TCVHWCommModelImp &unit, const grid &g)
{
    describe_peripheral(unit, g);
    unit.retina = 1;
    set_transforms(unit, upright);
    unit.keyImageFormat = pixel_map;
}

void describe_vexil_peripheral(TCVHWCommModelImp &unit, const grid &g)
{
    describe_peripheral(unit, g);
    unit.keepAliveEnabled = 1;
    unit.keepAlivePeriod = 60000;
}

} // namespace

void describe_model(TCVHWCommModelImp &unit, unit_class cls)
{
    if (const key_pad *v = key_pad_of(cls)) {
        describe_key_pad(unit, *v);
    } else if (const unit_class *twin = twin_of(cls)) {
        describe_key_pad(unit, *key_pad_of(*twin));
        unit.rectUploadBacklog = 1;
    } else if (cls == TCVHW31VLT4401Imp) {
        describe_dock(unit);
    } else if (cls == TCVHWCommVTAServerImp || cls == TCVHWCommVTA2ServerImp) {
        unit.capabilitiesFromUnit = 1;
    } else if (const grid *g = grid_of(std::begin(lighting_grids), std::end(lighting_grids), cls)) {
        describe_lighting_peripheral(unit, *g);
    } else if (const grid *g = grid_of(std::begin(vexil_grids), std::end(vexil_grids), cls)) {
        describe_vexil_peripheral(unit, *g);
    }
}

} // namespace tcv::hw
