#pragma once
// The kind of a controller on a device: key grid, dials with a touch strip or a touch panel.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tcv {

// A 32-bit kind value. It converts to its number, so kinds compare with each other and with the
// named values directly; numbers outside the named ones are kept as they are.
struct Controller {
    enum Value : std::int32_t { none = 0, Keypad = 1, Encoder = 2, Quil = 3, Bessa = 4 };

    constexpr Controller() noexcept = default;
    constexpr Controller(Value v) noexcept : value(v) {}
    constexpr explicit Controller(std::int32_t v) noexcept : value(v) {}
    constexpr operator std::int32_t() const noexcept { return value; }

    std::int32_t value = none;
};

// "Keypad", "Encoder" and "Quil" (exact case) give kinds 1 to 3; any other text gives 0.
Controller controller_type_from_string(const std::string &name);

// JSON text form of the kind tables in documents: kinds outside 1 to 3 are written "Keypad", and
// any value other than the three names reads as Keypad.
void to_json(nlohmann::json &j, const Controller &kind);
void from_json(const nlohmann::json &j, Controller &kind);
// The named values take the same form; without these the JSON library would write their number.
void to_json(nlohmann::json &j, const Controller::Value &kind);
void from_json(const nlohmann::json &j, Controller::Value &kind);

} // namespace tcv

template <>
struct std::hash<tcv::Controller> {
    std::size_t operator()(const tcv::Controller &kind) const noexcept
    {
        return static_cast<std::size_t>(kind.value);
    }
};
