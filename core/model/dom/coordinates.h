#pragma once
// The position of an action on one controller.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tcv {

struct Coordinates {
    std::int32_t column = 0;
    std::int32_t row = 0;

    // "column,row" in decimal, the key of actions in manifests; "invalid" when either is negative.
    std::string to_string() const;

    friend bool operator==(const Coordinates &, const Coordinates &) noexcept = default;
};

} // namespace tcv

template <>
struct std::hash<tcv::Coordinates> {
    std::size_t operator()(const tcv::Coordinates &c) const noexcept
    {
        const auto row = static_cast<std::uint64_t>(static_cast<std::int64_t>(c.row));
        const auto column = static_cast<std::uint64_t>(static_cast<std::int64_t>(c.column));
        return static_cast<std::size_t>(std::rotl(row, 13) ^ column);
    }
};
