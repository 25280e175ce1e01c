#include "devices/hw/device.h"

#include <fmt/format.h>

#include "devices/hw/ctrl_state.h"

namespace tcv::hw {

bool usb_id_t::matches(const usb_id_t &actual) const noexcept
{
    return vendorId == actual.vendorId && productId == actual.productId
           && (usagePage == 0 || usagePage == actual.usagePage) && (usage == 0 || usage == actual.usage)
           && (interfaceNumber == -1 || interfaceNumber == actual.interfaceNumber);
}

identifier_value identifier_value::packed(std::uint64_t v)
{
    identifier_value out;
    out.value.emplace<Packed>(v);
    return out;
}

bool identifier_value::operator==(const identifier_value &other) const
{
    return value == other.value;
}

device::device()
{
    describe();
}

void device::describe()
{
    std::string body;
    switch (kind) {
    case KIND_LMR:
    case KIND_VTA:
    case KIND_VTA2:
        body = identifierText(identifiers, ID_SERIAL);
        break;
    case KIND_HID:
    case KIND_ACCESSORY:
    case KIND_HALDEN:
    case KIND_VEXIL: {
        usb_id_t usb;
        if (const auto it = identifiers.find(ID_USB); it != identifiers.end())
            if (const auto *held = std::get_if<usb_id_t>(&it->second.value))
                usb = *held;
        body = fmt::format("{}/{}/{}", usb.vendorId, usb.productId, identifierText(identifiers, ID_SERIAL));
        break;
    }
    default:
        break;
    }
    id = fmt::format("@({})[{}]", static_cast<std::int32_t>(kind), body);
}

namespace {

template <typename T>
const T *find_as(const identifiers_t &identifiers, int kind)
{
    const auto it = identifiers.find(kind);
    return it == identifiers.end() ? nullptr : std::get_if<T>(&it->second.value);
}

} // namespace

std::string identifierText(const identifiers_t &identifiers, int kind, const std::string &fallback)
{
    const auto *text = find_as<std::string>(identifiers, kind);
    return text ? *text : fallback;
}

identifier_list identifierList(const identifiers_t &identifiers, int kind, const identifier_list &fallback)
{
    const auto *list = find_as<identifier_list>(identifiers, kind);
    return list ? *list : fallback;
}

endpoint_t identifierEndpoint(const identifiers_t &identifiers, int kind, const endpoint_t &fallback)
{
    const auto *endpoint = find_as<endpoint_t>(identifiers, kind);
    return endpoint ? *endpoint : fallback;
}

void setIdentifierText(identifiers_t &identifiers, int kind, const std::string &text)
{
    identifiers[kind] = identifier_value(text);
}

void setIdentifierInt(identifiers_t &identifiers, int kind, std::uint16_t number)
{
    identifiers[kind] = identifier_value(static_cast<std::int64_t>(number));
}

void setIdentifierEndpoint(identifiers_t &identifiers, int kind, const endpoint_t &endpoint)
{
    identifiers[kind] = identifier_value(endpoint);
}

void registerMetaTypes()
{
    qRegisterMetaType<device>("tcv::hw::device");
    qRegisterMetaType<ctrlState_t>("tcv::hw::ctrlState_t");
}

} // namespace tcv::hw
