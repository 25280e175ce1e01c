#pragma once
// A UUID value: 16 bytes, parsed from and written as 8-4-4-4-12 text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace uuids {

class uuid {
public:
    using value_type = std::uint8_t;

    constexpr uuid() noexcept = default;
    explicit uuid(const std::array<std::uint8_t, 16> &bytes) noexcept : m_bytes(bytes) {}
    explicit uuid(std::span<const std::uint8_t, 16> bytes) noexcept;

    // Hexadecimal digits in either case, with or without enclosing braces; nothing else.
    static std::optional<uuid> from_string(std::string_view text) noexcept;
    static bool is_valid_uuid(std::string_view text) noexcept { return from_string(text).has_value(); }

    bool is_nil() const noexcept;
    std::span<const std::uint8_t, 16> as_bytes() const noexcept { return m_bytes; }

    friend bool operator==(const uuid &, const uuid &) noexcept = default;
    friend auto operator<=>(const uuid &, const uuid &) noexcept = default;

private:
    std::array<std::uint8_t, 16> m_bytes{};
};

// The 36-character lower-case text form.
std::string to_string(const uuid &id);
// The 36-character upper-case text form, used for folder names.
std::string to_upper_string(const uuid &id);

// A fresh random (version 4) UUID from the system's random source.
uuid random_uuid();

} // namespace uuids

template <>
struct std::hash<uuids::uuid> {
    std::size_t operator()(const uuids::uuid &id) const noexcept;
};

template <>
struct fmt::formatter<uuids::uuid> : fmt::formatter<std::string_view> {
    template <typename FormatContext>
    auto format(const uuids::uuid &id, FormatContext &ctx) const
    {
        return fmt::formatter<std::string_view>::format(uuids::to_string(id), ctx);
    }
};
