#pragma once
// The product table: every product the application recognises on any transport, how a unit of it
// is recognised (its kind and identifiers) and which factory builds the unit's protocol object.
// A fixed table, built on first use and read without locks afterwards.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "devices/hw/device.h"

namespace tcv::hw {

// The protocol class a unit of a product is built as. The devices layer maps each to the factory
// that builds it (devices/factories/unit_factories.h); `none` for products that never get a unit of
// their own.
enum class unit_class : std::uint8_t {
    none,
    // USB HID key pads
    TCVHW31VKM4401Imp, TCVHW31VKM4402Imp, TCVHW31VLM4401Imp, TCVHW31VKP4401Imp, TCVHW31VKP4402Imp,
    TCVHW31VKR4401Imp, TCVHW31VKR4402Imp, TCVHW31VLS4401Imp, TCVHW31VLS4401FJImp, TCVHW31VNP4401Imp,
    TCVHW31VLZ4401Imp, TCVHW31VLZ4402Imp, TCVHW31VNS4401Imp, TCVHW31VLW4401Imp, TCVHW31VLW4402Imp,
    TCVHW31VLY4401Imp, TCVHW31VLH4401Imp, TCVHW31VLU4401Imp, TCVHWTAMBERLOImp, TCVHWCADRELImp,
    // the network dock and the key pads behind it
    TCVHW31VLT4401Imp, TCVHW31VKM4402HaldenImp, TCVHW31VLM4401HaldenImp, TCVHW31VKP4401HaldenImp,
    TCVHW31VKP4402HaldenImp, TCVHW31VKR4401HaldenImp, TCVHW31VKR4402HaldenImp, TCVHW31VLS4401HaldenImp,
    TCVHW31VLZ4401HaldenImp, TCVHW31VLZ4402HaldenImp, TCVHW31VLW4401HaldenImp, TCVHW31VLY4401HaldenImp,
    TCVHW31VLU4401HaldenImp,
    // virtual devices
    TCVHWCommVTAServerImp, TCVHWCommVTA2ServerImp,
    // peripherals of the lighting software
    TCVHWR4KeysImp, TCVHWR6KeysImp, TCVHWMorvikImp, TCVHWTalvorV2Imp, TCVHWRavikV5Imp,
    // the parent company's HID peripherals
    TCVHWVexilR6KeysImp, TCVHWVexilT7KeysImp, TCVHWVexilYorraImp,
};

inline constexpr std::size_t unit_class_count = static_cast<std::size_t>(unit_class::TCVHWVexilYorraImp) + 1;

struct product_t {
    const char *model = "";             // several records may share one model identifier
    unit_class unit = unit_class::none; // the class its units are built as
    std::uint32_t kind = 0;           // exactly one kind code
    identifiers_t identifiers;        // copied into every device record made from this one
};

class product_table {
public:
    static const product_table &instance();

    // Every record, in table order.
    const std::vector<product_t> &records() const noexcept { return records_; }
    // The records of one model identifier in table order; empty for a model the table lacks.
    const std::vector<const product_t *> &records_of(std::string_view model) const;

    product_table(const product_table &) = delete;
    product_table &operator=(const product_table &) = delete;

private:
    product_table();

    std::vector<product_t> records_;
    std::unordered_map<std::string_view, std::vector<const product_t *>> index_;
};

// Device records (templates) of the records of `model` whose kind meets `mask`, in table order.
std::vector<device> find_products(std::string_view model, std::uint32_t mask);

// Device records of the records whose kind meets `mask` and whose USB id has exactly this vendor
// and product id (usage page, usage and interface are not compared). Records without a USB id
// never match.
std::vector<device> find_products_by_usb(std::uint16_t vendor, std::uint16_t product, std::uint32_t mask);

// The model identifiers of every record whose kind meets `mask`.
std::set<std::string> enabled_model_ids(std::uint32_t mask);

// The (vendor, product) pairs the USB monitor watches: those of the HID, no-unit and Vexil records
// with non-zero ids, ascending by vendor then product, without duplicates.
std::vector<std::pair<std::uint16_t, std::uint16_t>> usb_watch_list();

// The template of every network dock found on the network; none only if the table lacks it.
std::optional<device> network_dock_template();

// The record a unit of `d` is made from: the first record of its model whose kind meets its
// notifierKind (its kind when notifierKind is 0). Null when there is none; a record whose class is
// `none` gives no unit either.
const product_t *unit_product(const device &d);

} // namespace tcv::hw
