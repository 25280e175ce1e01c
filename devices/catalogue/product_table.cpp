#include "devices/catalogue/product_table.h"

#include <initializer_list>

namespace tcv::hw {
namespace {

constexpr std::uint16_t maker = 0x5A3C;
constexpr std::uint16_t parent = 0x2C47;

constexpr std::uint32_t watch_list_mask = KIND_HID | KIND_NO_UNIT | KIND_VEXIL;
constexpr std::int64_t network_dock_code = 215;

using enum unit_class;

usb_id_t usb(std::uint16_t vendor, std::uint16_t product)
{
    return {vendor, product, 0, 0, -1};
}

identifiers_t named(const char *name)
{
    return {{ID_NAME, name}};
}

identifiers_t named(const char *name, usb_id_t id)
{
    return {{ID_NAME, name}, {ID_USB, id}};
}

// A further record of a base model that stands for a variant with its own firmware image.
identifiers_t variant(identifiers_t ids, const char *variant_model)
{
    ids.insert_or_assign(ID_VARIANT_MODEL, variant_model);
    return ids;
}

// A key pad that waits for these accessories after it is attached.
identifiers_t waits_for(identifiers_t ids, std::initializer_list<const char *> accessories)
{
    identifier_list list;
    for (const char *model : accessories)
        list.emplace_back(model);
    ids.insert_or_assign(ID_ACCESSORIES, std::move(list));
    ids.insert_or_assign(ID_COUPLING, 0);
    return ids;
}

// A wireless receiver names its own USB id as the receiver id.
identifiers_t receiver(const char *name, usb_id_t id)
{
    identifiers_t ids = named(name, id);
    ids.insert_or_assign(ID_RECEIVER_USB, id);
    return ids;
}

std::vector<product_t> build_records()
{
    return {
        {"31VKM4401", TCVHW31VKM4401Imp, KIND_HID, named("Tactiva", usb(maker, 0x0060))},
        {"31VKM4402", TCVHW31VKM4402Imp, KIND_HID, named("Tactiva", usb(maker, 0x006D))},
        {"31VLM4401", TCVHW31VLM4401Imp, KIND_HID, named("Tactiva", usb(maker, 0x0080))},
        {"31VLM4401", TCVHW31VLM4401Imp, KIND_HID,
         variant(named("Tactiva Module 15", usb(maker, 0x00B9)), "31VLM4401-DIY")},
        {"31VLM4401-DIY", none, KIND_NO_UNIT, named("Tactiva Module 15")},
        {"31VKP4401", TCVHW31VKP4401Imp, KIND_HID, named("Tactiva Mini", usb(maker, 0x0063))},
        {"31VKP4401-2019", none, KIND_NO_UNIT, named("Tactiva Mini 2019")},
        {"31VKP4401", TCVHW31VKP4401Imp, KIND_HID,
         variant(named("Tactiva Mini Velmora Edition", usb(maker, 0x00B3)), "31VKP4401-VELM")},
        {"31VKP4401-VELM", none, KIND_NO_UNIT, named("Tactiva Mini Velmora Edition")},
        {"31VKP4401", TCVHW31VKP4401Imp, KIND_HID,
         variant(named("Tactiva Module 6", usb(maker, 0x00B8)), "31VKP4401-DIY")},
        {"31VKP4401-DIY", none, KIND_NO_UNIT, named("Tactiva Module 6")},
        {"31VKP4402", TCVHW31VKP4402Imp, KIND_HID, named("Tactiva Mini", usb(maker, 0x0090))},
        {"31VKR4401", TCVHW31VKR4401Imp, KIND_HID, named("Tactiva XL", usb(maker, 0x006C))},
        {"31VKR4402", TCVHW31VKR4402Imp, KIND_HID, named("Tactiva XL", usb(maker, 0x008F))},
        {"31VKR4402", TCVHW31VKR4402Imp, KIND_HID,
         variant(named("Tactiva Module 32", usb(maker, 0x00BA)), "31VKR4402-DIY")},
        {"31VKR4402-DIY", none, KIND_NO_UNIT, named("Tactiva Module 32")},
        {"31VLS4401", TCVHW31VLS4401Imp, KIND_HID,
         waits_for(named("Tactiva +", usb(maker, 0x0084)), {"31VLC4401", "31VLN4401", "31VLE4401"})},
        {"31VLS4401FJ", TCVHW31VLS4401FJImp, KIND_HID, named("Tactiva + Lever", usb(maker, 0x00E5))},
        {"31VNP4401", TCVHW31VNP4401Imp, KIND_HID, named("Tactiva + MK2", usb(maker, 0x00F8))},
        {"31VLZ4401", TCVHW31VLZ4401Imp, KIND_HID, waits_for(named("Tactiva + XL", usb(maker, 0x00C6)), {"31VLE4401"})},
        {"31VLZ4402", TCVHW31VLZ4402Imp, KIND_HID, waits_for(named("Tactiva + XL", usb(maker, 0x00F9)), {"31VLE4401"})},
        {"31VNS4401", TCVHW31VNS4401Imp, KIND_HID,
         waits_for(named("Tactiva X", usb(maker, 0x00E0)), {"31VNS4401-USBDOCK"})},
        {"31VLW4401", TCVHW31VLW4401Imp, KIND_HID, named("Tactiva Quil", usb(maker, 0x009A))},
        {"31VLW4402", TCVHW31VLW4402Imp, KIND_HID, named("Tactiva Quil", usb(maker, 0x0101))},
        {"31VLY4401", TCVHW31VLY4401Imp, KIND_HID, named("Tactiva", usb(maker, 0x00A5))},
        {"31VLY4401", TCVHW31VLY4401Imp, KIND_HID,
         variant(named("Tactiva Module 15", usb(maker, 0x00E4)), "31VLY4401-DIY")},
        {"31VLY4401-DIY", none, KIND_NO_UNIT, named("Tactiva Module 15")},
        {"31VLH4401", TCVHW31VLH4401Imp, KIND_HID, named("Tactiva Studio", usb(maker, 0x00AA))},
        {"31VLU4401", TCVHW31VLU4401Imp, KIND_HID, named("Tactiva Pedal", usb(maker, 0x0086))},
        {"TAMBERLO", TCVHWTAMBERLOImp, KIND_HID, named("Pellast 100 TA", {parent, 0x2B18, 0x000C, 0x0001, 0})},
        {"TAMBERLO1G", TCVHWTAMBERLOImp, KIND_HID, named("Pellast 100 TA", {parent, 0x2B4B, 0x000C, 0x0001, 0})},
        {"CADREL", TCVHWCADRELImp, KIND_HID, named("Pellast PRO 80 TA", usb(parent, 0x2B4D))},
        {"31VLT4401", TCVHW31VLT4401Imp, KIND_HALDEN,
         {{ID_NAME, "Tactiva Network Dock"}, {ID_DOCK_MODEL, network_dock_code}}},
        {"31VLT4401", none, KIND_NO_UNIT, named("Tactiva Network Dock")},
        {"31VKM4402", TCVHW31VKM4402HaldenImp, KIND_HALDEN, named("Tactiva", usb(maker, 0x006D))},
        {"31VLM4401", TCVHW31VLM4401HaldenImp, KIND_HALDEN, named("Tactiva", usb(maker, 0x0080))},
        {"31VLM4401", TCVHW31VLM4401HaldenImp, KIND_HALDEN,
         variant(named("Tactiva Module 15", usb(maker, 0x00B9)), "31VLM4401-DIY")},
        {"31VKP4401", TCVHW31VKP4401HaldenImp, KIND_HALDEN, named("Tactiva Mini", usb(maker, 0x0063))},
        {"31VKP4401", TCVHW31VKP4401HaldenImp, KIND_HALDEN,
         variant(named("Tactiva Mini Velmora Edition", usb(maker, 0x00B3)), "31VKP4401-VELM")},
        {"31VKP4401", TCVHW31VKP4401HaldenImp, KIND_HALDEN,
         variant(named("Tactiva Module 6", usb(maker, 0x00B8)), "31VKP4401-DIY")},
        {"31VKP4402", TCVHW31VKP4402HaldenImp, KIND_HALDEN, named("Tactiva Mini", usb(maker, 0x0090))},
        {"31VKR4401", TCVHW31VKR4401HaldenImp, KIND_HALDEN, named("Tactiva XL", usb(maker, 0x006C))},
        {"31VKR4402", TCVHW31VKR4402HaldenImp, KIND_HALDEN, named("Tactiva XL", usb(maker, 0x008F))},
        {"31VKR4402", TCVHW31VKR4402HaldenImp, KIND_HALDEN,
         variant(named("Tactiva Module 32", usb(maker, 0x00BA)), "31VKR4402-DIY")},
        {"31VLS4401", TCVHW31VLS4401HaldenImp, KIND_HALDEN, named("Tactiva +", usb(maker, 0x0084))},
        {"31VLZ4401", TCVHW31VLZ4401HaldenImp, KIND_HALDEN, named("Tactiva + XL", usb(maker, 0x00C6))},
        {"31VLZ4402", TCVHW31VLZ4402HaldenImp, KIND_HALDEN, named("Tactiva + XL", usb(maker, 0x00F9))},
        {"31VLW4401", TCVHW31VLW4401HaldenImp, KIND_HALDEN, named("Tactiva Quil", usb(maker, 0x009A))},
        {"31VLY4401", TCVHW31VLY4401HaldenImp, KIND_HALDEN, named("Tactiva", usb(maker, 0x00A5))},
        {"31VLU4401", TCVHW31VLU4401HaldenImp, KIND_HALDEN, named("Tactiva Pedal", usb(maker, 0x0086))},
        {"31VLC4401", none, KIND_ACCESSORY, named("XLR Dock", usb(maker, 0x00A6))},
        {"31VLN4401", none, KIND_ACCESSORY, named("XLR Dock MK2", usb(maker, 0x00C7))},
        {"31VLE4401", none, KIND_ACCESSORY, named("USB Dock", usb(maker, 0x00AC))},
        {"31VNS4401-USBDOCK", none, KIND_ACCESSORY, named("Tactiva X USB Dock", usb(maker, 0x00E8))},
        {"VTA/WiFi", TCVHWCommVTAServerImp, KIND_VTA, named("Tactiva Mobile")},
        {"VTA/WiFi48", TCVHWCommVTAServerImp, KIND_VTA, named("Tactiva Mobile")},
        {"VTA2/WiFi", TCVHWCommVTA2ServerImp, KIND_VTA2, named("Tactiva Mobile")},
        {"Dravill R4 Keyboard", TCVHWR4KeysImp, KIND_LMR, named("DRAVILL R-Keys")},
        {"Dravill R6 Keyboard", TCVHWR6KeysImp, KIND_LMR, named("DRAVILL R-Keys")},
        {"Dravill Morvik", TCVHWMorvikImp, KIND_LMR, named("OSTREL")},
        {"Dravill TalvorV2 Mice", TCVHWTalvorV2Imp, KIND_LMR, named("TALVOR ELITE WIRELESS SE")},
        {"RAVIK V5 Gamepad", TCVHWRavikV5Imp, KIND_LMR, named("RAVIK CENDRA")},
        {"DRAVILL_FENNICK_KBD", TCVHWVexilR6KeysImp, KIND_VEXIL, named("Helmark 96", usb(parent, 0x2B0D))},
        {"DRAVILL_ZINVARY_KBD", TCVHWVexilR6KeysImp, KIND_VEXIL, named("Helmark Pro 96", usb(parent, 0x2B0E))},
        {"DRAVILL_ZINVARY_PILKA_KBD", TCVHWVexilR6KeysImp, KIND_VEXIL,
         named("Helmark Pro 96 Pilka", usb(parent, 0x2B54))},
        {"DRAVILL_QADRIN_KBD", TCVHWVexilR6KeysImp, KIND_VEXIL, named("Helmark 96 Wireless", usb(parent, 0x2B0F))},
        {"DRAVILL_MERROW_KBD", TCVHWVexilT7KeysImp, KIND_VEXIL, named("Helmark Air 99", usb(parent, 0x2B21))},
        {"DRAVILL_LUNET_DONGLE", none, KIND_VEXIL, receiver("WINDRELL", usb(parent, 0x2B1B))},
        {"DRAVILL_WESK_DONGLE", none, KIND_VEXIL, receiver("WINDRELL", usb(parent, 0x2B3C))},
        {"DRAVILL_YORRA_MICE", TCVHWVexilYorraImp, KIND_VEXIL, named("DUNMERE v2 WIRELESS TA", usb(parent, 0x2B1C))},
        {"ZORVAT_EDGE", none, KIND_NO_UNIT, named("ZORVAT EDGE", usb(parent, 0x1D0D))},
    };
}

bool meets(const product_t &record, std::uint32_t mask)
{
    return (record.kind & mask) != 0;
}

const usb_id_t *usb_of(const product_t &record)
{
    const auto it = record.identifiers.find(ID_USB);
    return it == record.identifiers.end() ? nullptr : std::get_if<usb_id_t>(&it->second.value);
}

device make_template(const product_t &record)
{
    device d;
    d.kind = record.kind;
    d.notifierKind = 0;
    d.model = record.model;
    d.identifiers = record.identifiers;
    d.describe();
    return d;
}

} // namespace

product_table::product_table() : records_(build_records())
{
    index_.max_load_factor(1.0f);
    index_.reserve(records_.size());
    for (const auto &record : records_)
        index_[record.model].push_back(&record);
}

const product_table &product_table::instance()
{
    static const product_table table;
    return table;
}

const std::vector<const product_t *> &product_table::records_of(std::string_view model) const
{
    static const std::vector<const product_t *> empty;
    const auto it = index_.find(model);
    return it == index_.end() ? empty : it->second;
}

std::vector<device> find_products(std::string_view model, std::uint32_t mask)
{
    std::vector<device> out;
    for (const product_t *record : product_table::instance().records_of(model))
        if (meets(*record, mask))
            out.push_back(make_template(*record));
    return out;
}

std::vector<device> find_products_by_usb(std::uint16_t vendor, std::uint16_t product, std::uint32_t mask)
{
    std::vector<device> out;
    for (const auto &record : product_table::instance().records()) {
        if (!meets(record, mask))
            continue;
        // A record without a USB id is reached some other way; it must not answer a device that
        // reports no ids of its own.
        const usb_id_t *id = usb_of(record);
        if (id && id->vendorId == vendor && id->productId == product)
            out.push_back(make_template(record));
    }
    return out;
}

std::set<std::string> enabled_model_ids(std::uint32_t mask)
{
    std::set<std::string> out;
    for (const auto &record : product_table::instance().records())
        if (meets(record, mask))
            out.emplace(record.model);
    return out;
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> usb_watch_list()
{
    std::set<std::pair<std::uint16_t, std::uint16_t>> pairs;
    for (const auto &record : product_table::instance().records()) {
        if (!meets(record, watch_list_mask))
            continue;
        if (const usb_id_t *id = usb_of(record); id && id->vendorId != 0 && id->productId != 0)
            pairs.emplace(id->vendorId, id->productId);
    }
    return {pairs.begin(), pairs.end()};
}

std::optional<device> network_dock_template()
{
    for (const auto &record : product_table::instance().records()) {
        if (record.kind != KIND_HALDEN)
            continue;
        const auto it = record.identifiers.find(ID_DOCK_MODEL);
        if (it == record.identifiers.end())
            continue;
        if (const auto *code = std::get_if<std::int64_t>(&it->second.value); code && *code == network_dock_code)
            return make_template(record);
    }
    return std::nullopt;
}

const product_t *unit_product(const device &d)
{
    const std::uint32_t mask = d.notifierKind != 0 ? d.notifierKind : d.kind;
    for (const product_t *record : product_table::instance().records_of(d.model))
        if (meets(*record, mask))
            return record;
    return nullptr;
}

} // namespace tcv::hw
