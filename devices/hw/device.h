#pragma once
// The value that names a physical or virtual control surface everywhere: its kind, model, typed
// identifiers and the identity text derived from them. Two records denote the same device exactly
// when their identity texts are equal.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <QMetaType>

namespace tcv::hw {

// Device kind codes. They are single bits, so kinds combine into masks.
inline constexpr std::uint32_t KIND_HID = 1;
inline constexpr std::uint32_t KIND_LMR = 2;
inline constexpr std::uint32_t KIND_VTA = 8;
inline constexpr std::uint32_t KIND_NO_UNIT = 16;
inline constexpr std::uint32_t KIND_VTA2 = 32;
inline constexpr std::uint32_t KIND_ACCESSORY = 64;
inline constexpr std::uint32_t KIND_HALDEN = 128;
inline constexpr std::uint32_t KIND_VEXIL = 256;

// Identifier kinds: the keys of a record's identifier map.
inline constexpr int ID_NAME = 0;
inline constexpr int ID_SERIAL = 1;
inline constexpr int ID_UNIT_SERIAL = 2;
inline constexpr int ID_USB = 3;
inline constexpr int ID_BCD_DEVICE = 4;
inline constexpr int ID_ACCESSORIES = 5;
inline constexpr int ID_COUPLING = 6;
inline constexpr int ID_VARIANT_MODEL = 8;
inline constexpr int ID_ENDPOINT = 9;
inline constexpr int ID_TOKEN = 10;
inline constexpr int ID_DOCK_MODEL = 11;
inline constexpr int ID_FIRMWARE = 12;
inline constexpr int ID_PARENT = 13;
inline constexpr int ID_PROTOCOL = 14;
inline constexpr int ID_CONTROL_INPUT_SIZE = 15;
inline constexpr int ID_CONTROL_OUTPUT_SIZE = 16;
inline constexpr int ID_EVENT_INPUT_SIZE = 17;
inline constexpr int ID_RECEIVER_USB = 18;
inline constexpr int ID_RECEIVER = 19;
inline constexpr int ID_VEXIL_FIRMWARE = 20;
inline constexpr int ID_SUBDEVICE_INDEX = 21;

// A USB interface as a product record names it. In a pattern, a usage page or usage of 0 and an
// interface number of -1 stand for any value.
struct usb_id_t {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    std::int32_t interfaceNumber = -1;

    // Whether `actual` is an interface this pattern stands for.
    bool matches(const usb_id_t &actual) const noexcept;

    friend bool operator==(const usb_id_t &, const usb_id_t &) noexcept = default;
};

// A network endpoint: the dotted IPv4 text, the same address as a number, and a port.
struct endpoint_t {
    std::string address;
    std::uint32_t ipv4 = 0;
    std::uint16_t port = 0;

    friend bool operator==(const endpoint_t &, const endpoint_t &) = default;
};

struct identifier_value;
using identifier_list = std::vector<identifier_value>;
using identifier_map = std::unordered_map<std::string, identifier_value>;

// The value of one identifier. The alternatives keep the order in which they are numbered when
// stored: none, integer, text, USB id, endpoint, packed value, list, map.
struct identifier_value {
    using variant_type = std::variant<std::monostate, std::int64_t, std::string, usb_id_t, endpoint_t,
                                      std::uint64_t, identifier_list, identifier_map>;

    enum Alternative : std::size_t { None, Integer, Text, Usb, Endpoint, Packed, List, Map };

    identifier_value() = default;
    identifier_value(std::int64_t v) : value(v) {}
    identifier_value(int v) : value(std::int64_t{v}) {} // so that a literal 0 is a number, not a text
    identifier_value(std::string v) : value(std::move(v)) {}
    identifier_value(const char *v) : value(std::string(v)) {}
    identifier_value(usb_id_t v) : value(v) {}
    identifier_value(endpoint_t v) : value(std::move(v)) {}
    identifier_value(identifier_list v) : value(std::move(v)) {}
    identifier_value(identifier_map v) : value(std::move(v)) {}
    // A packed value; its layout belongs to the identifier kind that holds it.
    static identifier_value packed(std::uint64_t v);

    Alternative alternative() const noexcept { return static_cast<Alternative>(value.index()); }

    bool operator==(const identifier_value &other) const;

    variant_type value;
};

// Typed identifiers by identifier kind, at most one value per kind.
using identifiers_t = std::unordered_map<int, identifier_value>;

struct device {
    std::uint32_t kind = 0;
    std::uint32_t notifierKind = 0; // kind of the notifier that serves the device; 0 = `kind`
    std::string model;
    std::string id; // the identity text, see describe()
    identifiers_t identifiers;

    device();

    // Rebuilds `id` from `kind` and the identifiers: "@(kind)[body]" where the body is the serial
    // (kinds 2, 8, 32), "vendor/product/serial" (kinds 1, 64, 128, 256) or empty (any other kind).
    // Whoever changes the kind or an identifier that enters the id calls it before passing the
    // record on.
    void describe();

    // Records compare by their identity text only.
    friend bool operator==(const device &a, const device &b) noexcept { return a.id == b.id; }
};

// The text of an identifier when present and a text, else `fallback`.
std::string identifierText(const identifiers_t &identifiers, int kind, const std::string &fallback = {});
// The list of an identifier when present and a list, else a copy of `fallback`.
identifier_list identifierList(const identifiers_t &identifiers, int kind, const identifier_list &fallback = {});
// The endpoint of an identifier when present and an endpoint, else `fallback`.
endpoint_t identifierEndpoint(const identifiers_t &identifiers, int kind, const endpoint_t &fallback = {});

// Insert the identifier or replace its value, whatever alternative it held. The id text is not
// rebuilt: the caller calls describe().
void setIdentifierText(identifiers_t &identifiers, int kind, const std::string &text);
void setIdentifierInt(identifiers_t &identifiers, int kind, std::uint16_t number);
void setIdentifierEndpoint(identifiers_t &identifiers, int kind, const endpoint_t &endpoint);

// Makes the device and controller-state records known to Qt by name, for queued connections and
// lookups by type name. Safe to call more than once.
void registerMetaTypes();

} // namespace tcv::hw

template <>
struct std::hash<tcv::hw::device> {
    std::size_t operator()(const tcv::hw::device &d) const noexcept { return std::hash<std::string>{}(d.id); }
};

Q_DECLARE_METATYPE(tcv::hw::device)
