#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "devices/catalogue/product_table.h"

namespace {

using namespace tcv::hw;

// What identifies a template in the expectations: its id text (kind and USB ids), model and name.
struct Expected {
    std::string id;
    std::string model;
    std::string name;
};

void expect_templates(const std::vector<device> &actual, const std::vector<Expected> &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].id, expected[i].id);
        EXPECT_EQ(actual[i].model, expected[i].model);
        EXPECT_EQ(identifierText(actual[i].identifiers, ID_NAME), expected[i].name);
        EXPECT_EQ(actual[i].notifierKind, 0u);
    }
}

struct ModelQuery {
    const char *model;
    std::uint32_t mask;
    std::vector<Expected> expected;
};

TEST(ProductTable, FindProductsByModelKeepsTableOrderAndMask)
{
    const ModelQuery cases[] = {
        {"31VLM4401",
         0x1AB,
         {{"@(1)[23100/128/]", "31VLM4401", "Tactiva"},
          {"@(1)[23100/185/]", "31VLM4401", "Tactiva Module 15"},
          {"@(128)[23100/128/]", "31VLM4401", "Tactiva"},
          {"@(128)[23100/185/]", "31VLM4401", "Tactiva Module 15"}}},
        {"31VLM4401",
         KIND_HID,
         {{"@(1)[23100/128/]", "31VLM4401", "Tactiva"}, {"@(1)[23100/185/]", "31VLM4401", "Tactiva Module 15"}}},
        {"31VKM4401", KIND_HID, {{"@(1)[23100/96/]", "31VKM4401", "Tactiva"}}},
        {"31VKP4401-2019", 0x11, {{"@(16)[]", "31VKP4401-2019", "Tactiva Mini 2019"}}},
        {"31VKP4401-2019", KIND_HID, {}},
        {"31VLT4401", KIND_HALDEN, {{"@(128)[0/0/]", "31VLT4401", "Tactiva Network Dock"}}},
        {"VTA2/WiFi", KIND_VTA2, {{"@(32)[]", "VTA2/WiFi", "Tactiva Mobile"}}},
        {"31VLE4401", KIND_ACCESSORY, {{"@(64)[23100/172/]", "31VLE4401", "USB Dock"}}},
        {"31vlm4401", 0x1AB, {}}, // model identifiers compare as exact text
        {"NO SUCH MODEL", 0x1FF, {}},
        {"", 0x1FF, {}},
        {"31VLM4401", 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.model) + " mask " + std::to_string(c.mask));
        expect_templates(find_products(c.model, c.mask), c.expected);
    }
}

struct UsbQuery {
    std::uint16_t vendor;
    std::uint16_t product;
    std::uint32_t mask;
    std::vector<Expected> expected;
};

TEST(ProductTable, FindProductsByUsbMatchesVendorAndProductOfKindsInMask)
{
    const UsbQuery cases[] = {
        {0x5A3C, 0x00B9, KIND_HID, {{"@(1)[23100/185/]", "31VLM4401", "Tactiva Module 15"}}},
        {0x5A3C,
         0x0080,
         0x1AB,
         {{"@(1)[23100/128/]", "31VLM4401", "Tactiva"}, {"@(128)[23100/128/]", "31VLM4401", "Tactiva"}}},
        {0x5A3C, 0x0080, KIND_HALDEN, {{"@(128)[23100/128/]", "31VLM4401", "Tactiva"}}},
        {0x5A3C, 0x00A6, KIND_ACCESSORY, {{"@(64)[23100/166/]", "31VLC4401", "XLR Dock"}}},
        {0x5A3C, 0x00A6, KIND_HID, {}},
        // Interface filters are not compared here.
        {0x2C47, 0x2B18, KIND_HID, {{"@(1)[11335/11032/]", "TAMBERLO", "Pellast 100 TA"}}},
        {0x2C47, 0x2B1B, KIND_VEXIL, {{"@(256)[11335/11035/]", "DRAVILL_LUNET_DONGLE", "WINDRELL"}}},
        {0x2C47, 0x0060, 0x1FF, {}}, // the maker's product id under the parent company's vendor id
        {0x5A3C, 0xFFFF, 0x1FF, {}},
        // Records reached without USB (the network dock, virtual and lighting devices) answer no
        // device that reports zero ids.
        {0, 0, 0x1FF, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.vendor) + "/" + std::to_string(c.product) + " mask " + std::to_string(c.mask));
        expect_templates(find_products_by_usb(c.vendor, c.product, c.mask), c.expected);
    }
}

TEST(ProductTable, TemplatesCarryTheRecordsIdentifiers)
{
    const auto variant = find_products_by_usb(0x5A3C, 0x00B9, KIND_HID);
    ASSERT_EQ(variant.size(), 1u);
    EXPECT_EQ(variant[0].kind, KIND_HID);
    EXPECT_EQ(identifierText(variant[0].identifiers, ID_VARIANT_MODEL), "31VLM4401-DIY");
    EXPECT_EQ(variant[0].identifiers.at(ID_USB), identifier_value(usb_id_t{0x5A3C, 0x00B9, 0, 0, -1}));

    const auto plus = find_products("31VLS4401", KIND_HID);
    ASSERT_EQ(plus.size(), 1u);
    const identifier_list accessories{"31VLC4401", "31VLN4401", "31VLE4401"};
    EXPECT_EQ(identifierList(plus[0].identifiers, ID_ACCESSORIES), accessories);
    EXPECT_EQ(plus[0].identifiers.at(ID_COUPLING), identifier_value(0));

    const auto pellast = find_products("TAMBERLO1G", KIND_HID);
    ASSERT_EQ(pellast.size(), 1u);
    EXPECT_EQ(pellast[0].identifiers.at(ID_USB), identifier_value(usb_id_t{0x2C47, 0x2B4B, 0x000C, 0x0001, 0}));

    const auto dongle = find_products("DRAVILL_WESK_DONGLE", KIND_VEXIL);
    ASSERT_EQ(dongle.size(), 1u);
    EXPECT_EQ(dongle[0].identifiers.at(ID_RECEIVER_USB), dongle[0].identifiers.at(ID_USB));
}

// Guards the data against typos: one kind bit per record, no USB pair twice within a kind, and
// every variant and accessory model named by a record known to the table.
TEST(ProductTable, RecordsAreConsistent)
{
    const auto &table = product_table::instance();
    ASSERT_EQ(table.records().size(), 71u);

    std::map<std::uint32_t, std::set<std::pair<int, int>>> pairs_by_kind;
    for (const auto &record : table.records()) {
        SCOPED_TRACE(record.model);
        EXPECT_EQ(std::popcount(record.kind), 1);
        EXPECT_NE(record.kind, 4u);
        EXPECT_FALSE(identifierText(record.identifiers, ID_NAME).empty());
        if (const auto it = record.identifiers.find(ID_USB); it != record.identifiers.end()) {
            const auto &id = std::get<usb_id_t>(it->second.value);
            EXPECT_TRUE(pairs_by_kind[record.kind].emplace(id.vendorId, id.productId).second);
        }
        const auto variant = identifierText(record.identifiers, ID_VARIANT_MODEL);
        if (!variant.empty()) {
            EXPECT_EQ(find_products(variant, KIND_NO_UNIT).size(), 1u) << variant;
        }
        for (const auto &accessory : identifierList(record.identifiers, ID_ACCESSORIES))
            EXPECT_EQ(find_products(std::get<std::string>(accessory.value), KIND_ACCESSORY).size(), 1u);
    }
}

TEST(ProductTable, UsbWatchListIsSortedUniqueAndNonZero)
{
    const auto list = usb_watch_list();
    ASSERT_EQ(list.size(), 35u); // 23 maker key pads, 3 keyboards with key pads, 8 Vexil, 1 display
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_NE(list[i].first, 0);
        EXPECT_NE(list[i].second, 0);
        if (i > 0) {
            EXPECT_LT(list[i - 1], list[i]);
        }
    }
    const auto has = [&](std::uint16_t vendor, std::uint16_t product) {
        return std::find(list.begin(), list.end(), std::pair{vendor, product}) != list.end();
    };
    EXPECT_TRUE(has(0x2C47, 0x1D0D));  // the display, a no-unit record
    EXPECT_TRUE(has(0x2C47, 0x2B3C));  // a wireless receiver
    EXPECT_FALSE(has(0x5A3C, 0x00A6)); // accessories are not watched
    EXPECT_EQ(list.front(), (std::pair<std::uint16_t, std::uint16_t>{0x2C47, 0x1D0D}));
    EXPECT_EQ(list.back(), (std::pair<std::uint16_t, std::uint16_t>{0x5A3C, 0x0101}));
}

TEST(ProductTable, NetworkDockTemplateIsTheDocksOwnRecord)
{
    const auto dock = network_dock_template();
    ASSERT_TRUE(dock.has_value());
    EXPECT_EQ(dock->model, "31VLT4401");
    EXPECT_EQ(dock->kind, KIND_HALDEN);
    EXPECT_EQ(dock->id, "@(128)[0/0/]");
    EXPECT_EQ(dock->identifiers.at(ID_DOCK_MODEL), identifier_value(215));
    EXPECT_EQ(identifierText(dock->identifiers, ID_NAME), "Tactiva Network Dock");
}

TEST(ProductTable, EnabledModelIdsFollowTheStartMask)
{
    const auto all = enabled_model_ids(0x1AB);
    const auto without_virtual = enabled_model_ids(0x183);
    EXPECT_EQ(all.size(), 38u);
    EXPECT_EQ(without_virtual.size(), 35u);
    for (const char *model : {"31VLT4401", "TAMBERLO", "Dravill Morvik", "DRAVILL_LUNET_DONGLE"}) {
        EXPECT_TRUE(all.contains(model)) << model;
        EXPECT_TRUE(without_virtual.contains(model)) << model;
    }
    for (const char *model : {"VTA/WiFi", "VTA/WiFi48", "VTA2/WiFi"}) {
        EXPECT_TRUE(all.contains(model)) << model;
        EXPECT_FALSE(without_virtual.contains(model)) << model;
    }
    for (const char *model : {"31VLM4401-DIY", "31VLC4401", "ZORVAT_EDGE"})
        EXPECT_FALSE(all.contains(model)) << model;
}

TEST(ProductTable, UnitRecordFollowsNotifierKindThenKind)
{
    struct Case {
        const char *model;
        std::uint32_t kind;
        std::uint32_t notifierKind;
        std::uint32_t recordKind; // 0: no record
        unit_class unit;
    };
    const Case cases[] = {
        {"31VLS4401", KIND_HID, KIND_HALDEN, KIND_HALDEN, unit_class::TCVHW31VLS4401HaldenImp},
        {"31VLS4401", KIND_HID, 0, KIND_HID, unit_class::TCVHW31VLS4401Imp},
        {"31VLT4401", KIND_HALDEN, 0, KIND_HALDEN, unit_class::TCVHW31VLT4401Imp},
        {"TAMBERLO1G", KIND_HID, 0, KIND_HID, unit_class::TCVHWTAMBERLOImp},
        {"31VLM4401-DIY", KIND_NO_UNIT, 0, KIND_NO_UNIT, unit_class::none},
        {"DRAVILL_WESK_DONGLE", KIND_VEXIL, 0, KIND_VEXIL, unit_class::none},
        {"31VLS4401", KIND_VEXIL, 0, 0, unit_class::none},
        {"31VLS4401", 0, 0, 0, unit_class::none},
        {"NO SUCH MODEL", KIND_HID, 0, 0, unit_class::none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.kind) + "/" + std::to_string(c.notifierKind));
        device d;
        d.model = c.model;
        d.kind = c.kind;
        d.notifierKind = c.notifierKind;
        d.describe();
        const product_t *record = unit_product(d);
        if (c.recordKind == 0) {
            EXPECT_EQ(record, nullptr);
            continue;
        }
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->model, c.model);
        EXPECT_EQ(record->kind, c.recordKind);
        EXPECT_EQ(record->unit, c.unit);
    }
}

// Only products that never get a unit, accessories and the wireless receivers lack a class; every
// class serves at least one record.
TEST(ProductTable, EveryUnitKindNamesItsClass)
{
    std::set<unit_class> used;
    for (const auto &record : product_table::instance().records()) {
        SCOPED_TRACE(record.model);
        const bool receiver = record.identifiers.contains(ID_RECEIVER_USB);
        const bool unitless = record.kind == KIND_NO_UNIT || record.kind == KIND_ACCESSORY || receiver;
        EXPECT_EQ(record.unit == unit_class::none, unitless);
        used.insert(record.unit);
    }
    used.erase(unit_class::none);
    EXPECT_EQ(used.size(), unit_class_count - 1);
}

} // namespace
