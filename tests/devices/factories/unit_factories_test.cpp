#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "devices/catalogue/product_table.h"
#include "devices/factories/model_unit.h"
#include "devices/factories/unit_factories.h"
#include "devices/units/logo_encoding.h"

namespace {

using namespace tcv::hw;

device record(const char *model, std::uint32_t kind, std::uint32_t notifierKind = 0)
{
    device d;
    d.model = model;
    d.kind = kind;
    d.notifierKind = notifierKind;
    d.describe();
    return d;
}

std::unique_ptr<TCVHWCommModelImp> build(const device &d)
{
    return std::unique_ptr<TCVHWCommModelImp>(dynamic_cast<TCVHWCommModelImp *>(create_unit(d).release()));
}

std::pair<int, int> origin(TCVHWCommImp &unit, int key)
{
    const std::int32_t *origins = unit.keyOrigins();
    const int tile = unit.keyTileIndex(key);
    return {origins[2 * tile], origins[2 * tile + 1]};
}

constexpr TCVTransform2D upright{}, half_turn{-1, 0, 0, -1}, diagonal{0, 1, 1, 0}, quarter_left{0, -1, 1, 0};

// What the device manager gets for a device record: the class its unit is built as, and the
// description the unit thread, the upload tasks and the device pages work from.
TEST(UnitFactories, BuildEachModelWithItsDescription)
{
    struct Case {
        const char *why;
        device d;
        unit_class cls; // none: no unit
        QSize grid{};   // columns × rows
        QSize screen{};
        QSize key{}, keyWhilePressed{};
        TCVTransform2D transform{};
        int keyFormat = -1, keyQuality = -1;
        TCVValueRange brightness{};
        int uploadLimit = 2, serial = 12;
        std::function<void(TCVHWCommModelImp &)> more{};
    };
    const Case cases[] = {
        {"first-generation key pad", record("31VKM4401", KIND_HID), unit_class::TCVHW31VKM4401Imp, {5, 3}, {480, 272},
         {72, 72}, {50, 50}, half_turn, 0, -1, {10, 70}, 2, 12,
         [](TCVHWCommModelImp &u) {
             EXPECT_EQ(u.brightnessToDevice(50, false), 40);
             EXPECT_EQ(u.brightnessToDevice(0, false), 10);
             EXPECT_EQ(u.brightnessToDevice(100, false), 70);
             EXPECT_EQ(u.screenSaverSupported, 1);
             EXPECT_EQ(u.hardwareSleepTimer, 0);
             EXPECT_EQ(u.logoSupported, 1);
             EXPECT_EQ(u.accessoriesSection, 1);
             EXPECT_EQ(u.physicalUnit, 1);
             EXPECT_EQ(u.capabilitiesFromUnit, 0);
             EXPECT_EQ(u.keyOrigins(), nullptr);
         }},
        {"a variant's USB record builds the base model's class", find_products_by_usb(0x5A3C, 0x00B9, KIND_HID).at(0),
         unit_class::TCVHW31VLM4401Imp, {5, 3}, {480, 272}, {72, 72}, {50, 50}, half_turn, 2, 97, {3, 100}, 2, 14,
         [](TCVHWCommModelImp &u) {
             EXPECT_EQ(identifierText(u.unitRecord.identifiers, ID_VARIANT_MODEL), "31VLM4401-DIY");
             EXPECT_EQ(u.hardwareSleepTimer, 1);
             EXPECT_EQ(u.logoMaxBytes, 194560u);
         }},
        {"a variant identifier has no unit of its own", record("31VLM4401-DIY", KIND_NO_UNIT), unit_class::none},
        {"the XL logo and its limit", record("31VKR4401", KIND_HID), unit_class::TCVHW31VKR4401Imp, {8, 4},
         {1024, 600}, {96, 96}, {72, 72}, half_turn, 2, 90, {4, 100}, 2, 14,
         [](TCVHWCommModelImp &u) {
             EXPECT_EQ(u.retina, 1);
             EXPECT_EQ(u.fullImageFormat, 2);
             EXPECT_EQ(u.fullImageQuality, 90);
             EXPECT_EQ(u.fullImageQualityLow, 75);
             EXPECT_EQ(u.logoImageFormat, 2);
             EXPECT_EQ(u.logoImageQuality, 98);
             EXPECT_EQ(u.logoMaxBytes, 614400u);
         }},
        {"USB key pad with dials", record("31VLS4401", KIND_HID), unit_class::TCVHW31VLS4401Imp, {4, 2}, {800, 480},
         {120, 120}, {100, 100}, upright, 2, 90, {4, 100}, 2, 14, nullptr},
        {"the same key pad behind the network dock thins uploads harder", record("31VLS4401", KIND_HID, KIND_HALDEN),
         unit_class::TCVHW31VLS4401HaldenImp, {4, 2}, {800, 480}, {120, 120}, {100, 100}, upright, 2, 90, {4, 100}, 1,
         14, [](TCVHWCommModelImp &u) { EXPECT_EQ(u.logoMaxBytes, 256000u); }},
        {"the lever variant", record("31VLS4401FJ", KIND_HID), unit_class::TCVHW31VLS4401FJImp, {4, 2}, {800, 480},
         {120, 120}, {100, 100}, upright, 2, 90, {4, 100}, 2, 14, nullptr},
        {"quarter-turned display", record("31VLZ4402", KIND_HID), unit_class::TCVHW31VLZ4402Imp, {9, 4}, {1280, 800},
         {112, 112}, {96, 96}, quarter_left, 2, 90, {4, 100}, 2, 14, nullptr},
        {"six keys cut from one screen", record("31VKP4401", KIND_HID), unit_class::TCVHW31VKP4401Imp, {3, 2},
         {320, 240}, {80, 80}, {50, 50}, diagonal, 0, -1, {3, 100}, 2, 12,
         [](TCVHWCommModelImp &u) {
             EXPECT_EQ(u.tiledDisplay, 1);
             EXPECT_EQ(u.tiledLogo, 1);
             EXPECT_EQ(origin(u, 0), std::make_pair(12, 27));
             EXPECT_EQ(origin(u, 5), std::make_pair(227, 134));
             EXPECT_EQ(u.hardwareSleepTimer, 0);
         }},
        {"behind the dock it keeps its twin's serial length", record("31VKP4401", KIND_HALDEN),
         unit_class::TCVHW31VKP4401HaldenImp, {3, 2}, {320, 240}, {80, 80}, {50, 50}, diagonal, 0, -1, {3, 100}, 1, 12,
         [](TCVHWCommModelImp &u) { EXPECT_EQ(origin(u, 0), std::make_pair(12, 27)); }},
        {"a grid with two extra keys", record("31VLW4402", KIND_HID), unit_class::TCVHW31VLW4402Imp, {4, 2}, {480, 320},
         {96, 96}, {72, 72}, half_turn, 2, 97, {3, 100}, 2, 14,
         [](TCVHWCommModelImp &u) {
             EXPECT_EQ(u.extraKeys, 2);
             EXPECT_EQ(u.keyCount(), 10);
             EXPECT_EQ(u.fullImageQuality, 97);
         }},
        {"no full-screen image, same key size while held", record("31VLH4401", KIND_HID),
         unit_class::TCVHW31VLH4401Imp, {16, 2}, {-1, -1}, {144, 112}, {144, 112}, upright, 2, 90, {1, 100}, 2, 14,
         [](TCVHWCommModelImp &u) {
             EXPECT_EQ(u.fullImageFormat, -1);
             EXPECT_EQ(u.logoSupported, 0);
             EXPECT_EQ(u.screenSaverSupported, 0);
             EXPECT_EQ(u.accessoriesSection, 0);
         }},
        {"the pedal has no display", record("31VLU4401", KIND_HID), unit_class::TCVHW31VLU4401Imp, {1, 3}, {-1, -1},
         {72, 72}, {50, 50}, upright, 7, -1, {0, 100}, 2, 14,
         [](TCVHWCommModelImp &u) {
             EXPECT_EQ(u.brightnessSupported, 0);
             EXPECT_EQ(u.sleepSupported, 0);
             EXPECT_EQ(u.percentToDeviceRange(50, false), 35);
         }},
        {"the second keyboard generation shares the class", record("TAMBERLO1G", KIND_HID),
         unit_class::TCVHWTAMBERLOImp, {3, 4}, {720, 1280}, {160, 160}, {120, 120}, upright, 2, 90, {4, 100}, 2, 14,
         [](TCVHWCommModelImp &u) {
             EXPECT_EQ(u.preheatDelay, 200);
             EXPECT_EQ(u.keepAliveEnabled, 1);
             EXPECT_EQ(u.keepAlivePeriod, 500);
             EXPECT_EQ(u.logoMaxBytes, 0u);
             EXPECT_EQ(u.accessoriesSection, 0);
         }},
        {"two logo passes", record("CADREL", KIND_HID), unit_class::TCVHWCADRELImp, {2, 3}, {240, 320}, {80, 80},
         {50, 50}, diagonal, 0, -1, {3, 100}, 2, 14,
         [](TCVHWCommModelImp &u) {
             EXPECT_EQ(u.logoCount, 2);
             EXPECT_EQ(origin(u, 0), std::make_pair(26, 12));
             EXPECT_EQ(origin(u, 5), std::make_pair(133, 227));
         }},
        {"the network dock has no keys", record("31VLT4401", KIND_HALDEN), unit_class::TCVHW31VLT4401Imp, {0, 0},
         {0, 0}, {0, 0}, {0, 0}, upright, -1, -1, {0, 100}, 1, 14,
         [](TCVHWCommModelImp &u) {
             EXPECT_EQ(u.sleepSupported, 0);
             EXPECT_EQ(u.screenSaverSupported, 0);
         }},
        {"a phone asks its client for what it offers", record("VTA/WiFi48", KIND_VTA),
         unit_class::TCVHWCommVTAServerImp, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, upright, -1, -1, {0, 100}, 2, 12,
         [](TCVHWCommModelImp &u) {
             EXPECT_EQ(u.capabilitiesFromUnit, 1);
             EXPECT_EQ(u.physicalUnit, 0);
         }},
        {"second virtual-device protocol", record("VTA2/WiFi", KIND_VTA2), unit_class::TCVHWCommVTA2ServerImp,
         {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, upright, -1, -1, {0, 100}, 2, 12,
         [](TCVHWCommModelImp &u) { EXPECT_EQ(u.capabilitiesFromUnit, 1); }},
        {"a peripheral of the lighting software", record("Dravill Morvik", KIND_LMR), unit_class::TCVHWMorvikImp,
         {10, 1}, {-1, -1}, {72, 72}, {50, 50}, upright, 7, -1, {0, 100}, 2, 12,
         [](TCVHWCommModelImp &u) {
             EXPECT_EQ(u.retina, 1);
             EXPECT_EQ(u.brightnessSupported, 0);
             EXPECT_EQ(u.sleepSupported, 0);
         }},
        {"a parent-company mouse keeps itself alive", record("DRAVILL_YORRA_MICE", KIND_VEXIL),
         unit_class::TCVHWVexilYorraImp, {1, 8}, {-1, -1}, {72, 72}, {50, 50}, upright, -1, -1, {0, 100}, 2, 12,
         [](TCVHWCommModelImp &u) {
             EXPECT_EQ(u.keepAliveEnabled, 1);
             EXPECT_EQ(u.keepAlivePeriod, 60000);
             EXPECT_EQ(u.brightnessSupported, 0);
         }},
        {"a wireless receiver gets no unit", record("DRAVILL_LUNET_DONGLE", KIND_VEXIL), unit_class::none},
        {"an accessory gets no unit", record("31VLE4401", KIND_ACCESSORY), unit_class::none},
        {"a model the table lacks", record("NO SUCH MODEL", KIND_HID), unit_class::none},
        {"model keys are case-sensitive", record("31vkm4401", KIND_HID), unit_class::none},
        {"a known model reported by a transport it lacks", record("31VKM4401", KIND_VEXIL), unit_class::none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        auto unit = build(c.d);
        if (c.cls == unit_class::none) {
            EXPECT_EQ(create_unit(c.d), nullptr);
            continue;
        }
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->unitClass, c.cls);
        EXPECT_EQ(unit->unitRecord, c.d);
        EXPECT_EQ(QSize(unit->columns, unit->rows), c.grid);
        EXPECT_EQ(unit->screenSize, c.screen);
        EXPECT_EQ(unit->keyImageSize, c.key);
        EXPECT_EQ(unit->keyIconSize, c.keyWhilePressed);
        for (const auto *t : {&unit->keyTransform, &unit->stripTransform, &unit->screenTransform, &unit->logoTransform})
            EXPECT_EQ(*t, c.transform);
        EXPECT_EQ(unit->keyImageFormat, c.keyFormat);
        EXPECT_EQ(unit->keyImageQuality, c.keyQuality);
        EXPECT_EQ(unit->brightnessRange.minimum, c.brightness.minimum);
        EXPECT_EQ(unit->brightnessRange.maximum, c.brightness.maximum);
        EXPECT_EQ(unit->rectUploadBacklog, c.uploadLimit);
        EXPECT_EQ(unit->serialMaxLength, c.serial);
        if (c.more)
            c.more(*unit);
    }
}

// Every class the product table names has a factory, and each builds its own class.
TEST(UnitFactories, EveryClassHasItsFactory)
{
    EXPECT_EQ(unit_factory(unit_class::none), nullptr);
    for (std::size_t i = 1; i < unit_class_count; ++i) {
        SCOPED_TRACE(i);
        const auto cls = static_cast<unit_class>(i);
        const unit_factory_t factory = unit_factory(cls);
        ASSERT_NE(factory, nullptr);
        std::unique_ptr<TCVHWCommImp> unit(factory(record("ANY", KIND_HID)));
        ASSERT_NE(dynamic_cast<TCVHWCommModelImp *>(unit.get()), nullptr);
        EXPECT_EQ(static_cast<TCVHWCommModelImp &>(*unit).unitClass, cls);
    }
}

// A key pad behind the network dock is described as its USB twin, but keeps fewer queued uploads.
TEST(UnitFactories, DockKeyPadsMatchTheirUsbTwins)
{
    int twins = 0;
    for (const auto &product : product_table::instance().records()) {
        const auto usb = product.identifiers.find(ID_USB);
        if (product.kind != KIND_HALDEN || usb == product.identifiers.end())
            continue;
        const auto &id = std::get<usb_id_t>(usb->second.value);
        SCOPED_TRACE(identifierText(product.identifiers, ID_NAME) + " " + product.model);
        const auto docked = build(find_products_by_usb(id.vendorId, id.productId, KIND_HALDEN).at(0));
        const auto wired = build(find_products_by_usb(id.vendorId, id.productId, KIND_HID).at(0));
        ASSERT_NE(docked, nullptr);
        ASSERT_NE(wired, nullptr);
        EXPECT_NE(docked->unitClass, wired->unitClass);
        EXPECT_EQ(docked->rectUploadBacklog, 1);
        EXPECT_EQ(wired->rectUploadBacklog, 2);
        EXPECT_EQ(QSize(docked->columns, docked->rows), QSize(wired->columns, wired->rows));
        EXPECT_EQ(docked->extraKeys, wired->extraKeys);
        EXPECT_EQ(docked->screenSize, wired->screenSize);
        EXPECT_EQ(docked->keyImageSize, wired->keyImageSize);
        EXPECT_EQ(docked->keyIconSize, wired->keyIconSize);
        EXPECT_EQ(docked->keyTransform, wired->keyTransform);
        EXPECT_EQ(docked->keyImageFormat, wired->keyImageFormat);
        EXPECT_EQ(docked->keyImageQuality, wired->keyImageQuality);
        EXPECT_EQ(docked->fullImageQuality, wired->fullImageQuality);
        EXPECT_EQ(docked->logoMaxBytes, wired->logoMaxBytes);
        EXPECT_EQ(docked->brightnessRange.minimum, wired->brightnessRange.minimum);
        EXPECT_EQ(docked->hardwareSleepTimer, wired->hardwareSleepTimer);
        EXPECT_EQ(docked->serialMaxLength, wired->serialMaxLength);
        EXPECT_EQ(docked->keyOrigins(), wired->keyOrigins());
        ++twins;
    }
    EXPECT_EQ(twins, 16);
}

// The logo is encoded at the unit's start quality and, while too large, 4 lower down to 71.
TEST(UnitFactories, LogoFitsTheUnitsLimit)
{
    struct Case {
        const char *why;
        const char *model;
        int fitsAtOrBelow;         // the encoder yields the limit's size at this quality and below
        std::vector<int> qualities; // tried, in order
        bool fits;
    };
    const Case cases[] = {
        {"never fits", "31VKR4401", 0, {98, 94, 90, 86, 82, 78, 74}, false},
        {"fits on the fourth try", "31VKR4401", 86, {98, 94, 90, 86}, true},
        {"fits at once", "31VKM4402", 100, {98}, true},
        {"no limit: one try, whatever the size", "TAMBERLO", 0, {98}, true},
        {"encoding fails", "31VKR4401", -1, {98}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const auto unit = create_unit(record(c.model, KIND_HID));
        ASSERT_NE(unit, nullptr);
        std::vector<int> tried;
        const QByteArray logo = encode_logo(*unit, [&](int format, int quality) {
            EXPECT_EQ(format, 2);
            tried.push_back(quality);
            if (c.fitsAtOrBelow < 0)
                return QByteArray();
            const qsizetype limit = unit->logoMaxBytes ? qsizetype(unit->logoMaxBytes) : 1000;
            return QByteArray(quality <= c.fitsAtOrBelow ? limit : limit + 1, 'x');
        });
        EXPECT_EQ(tried, c.qualities);
        EXPECT_EQ(!logo.isEmpty(), c.fits);
    }
}

} // namespace
