#include "core/model/dom/address.h"

#include <QDebug>

#include <fmt/format.h>

namespace tcv {
namespace {

constexpr const char undefined_text[] = "{undefined}";

const char *controller_text(tcv::Controller kind)
{
    switch (static_cast<std::int32_t>(kind)) {
    case Controller::none: return undefined_text;
    case Controller::Keypad: return "Keypad";
    case Controller::Encoder: return "Encoder";
    case Controller::Quil: return "Quil";
    default: return "{Invalid}";
    }
}

} // namespace

bool Address::is_valid() const noexcept
{
    return !device_id.empty() && !page.is_nil() && controller != Controller::none
           && coordinates.column >= 0 && coordinates.row >= 0;
}

bool operator==(const Address &a, const Address &b) noexcept
{
    return a.coordinates.column == b.coordinates.column && a.coordinates.row == b.coordinates.row
           && a.controller == b.controller && a.page == b.page && a.device_id == b.device_id
           && a.path == b.path;
}

std::string to_string(const Address &address)
{
    std::string text = address.device_id.empty() ? undefined_text : address.device_id;
    text += "//";
    text += address.page.is_nil() ? std::string(undefined_text) : uuids::to_string(address.page);
    text += "//";
    text += controller_text(address.controller);
    text += "//";
    const auto &c = address.coordinates;
    text += (c.column >= 0 && c.row >= 0) ? fmt::format("({})", c.to_string()) : undefined_text;
    for (const std::size_t index : address.path)
        text += fmt::format("//{}", index);
    return text;
}

void register_address_meta_type()
{
    static const int id = qRegisterMetaType<Address>("tcv::Address");
    (void)id;
}

} // namespace tcv

QDebug operator<<(QDebug stream, const tcv::Address &address)
{
    tcv::register_address_meta_type();
    // The stream adds its own separating space when spacing is on.
    stream << QString::fromStdString(tcv::to_string(address));
    return stream;
}
