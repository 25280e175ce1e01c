#pragma once
// The place of one action in the profile tree: device, page or folder, controller, position on the
// controller and, for an action inside container actions, the child indices below it.

#include <cstddef>
#include <string>
#include <vector>

#include <QMetaType>

#include "core/model/dom/controller_kind.h"
#include "core/model/dom/coordinates.h"
#include "core/base/util/uuid.h"

class QDebug;

namespace tcv {

struct Address {
    std::string device_id;           // empty: none
    uuids::uuid page;                // nil: none
    tcv::Controller controller;      // 0: none
    tcv::Coordinates coordinates{-1, -1}; // negative: unset
    // Index into the children of the action at the coordinates, then into that child's, and so on.
    std::vector<std::size_t> path;

    // Device, page, a controller kind and a position are all set; the path is not examined.
    bool is_valid() const noexcept;

    friend bool operator==(const Address &a, const Address &b) noexcept;
};

// "device//page//kind//(column,row)" followed by "//index" per path element, with "{undefined}"
// for a missing part and "{Invalid}" for a kind without a name. Other identifiers are derived
// from this text, so it must stay byte-exact.
std::string to_string(const Address &address);

// Registers the type under "tcv::Address" for queued signals; safe to call any number of times.
void register_address_meta_type();

} // namespace tcv

QDebug operator<<(QDebug stream, const tcv::Address &address);

Q_DECLARE_METATYPE(tcv::Address)
