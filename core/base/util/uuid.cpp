#include "core/base/util/uuid.h"

#include "core/base/util/string_helpers.h"

#include <algorithm>
#include <cctype>
#include <random>

namespace uuids {
namespace {

std::string format(const uuid &id, const char *digits)
{
    std::string text;
    text.reserve(36);
    auto bytes = id.as_bytes();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0f]);
    }
    return text;
}

} // namespace

uuid::uuid(std::span<const std::uint8_t, 16> bytes) noexcept
{
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin());
}

std::optional<uuid> uuid::from_string(std::string_view text) noexcept
{
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36)
        return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        int hi = tcv::hex_digit_value(text[i]);
        int lo = tcv::hex_digit_value(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes[out++] = static_cast<std::uint8_t>(hi << 4 | lo);
        i += 2;
    }
    return uuid(bytes);
}

bool uuid::is_nil() const noexcept
{
    return std::all_of(m_bytes.begin(), m_bytes.end(), [](std::uint8_t b) { return b == 0; });
}

std::string to_string(const uuid &id)
{
    return format(id, "0123456789abcdef");
}

std::string to_upper_string(const uuid &id)
{
    return format(id, "0123456789ABCDEF");
}

uuid random_uuid()
{
    thread_local std::mt19937_64 engine{[] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
        return std::mt19937_64(seq);
    }()};
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        auto value = engine();
        for (std::size_t k = 0; k < 8; ++k)
            bytes[i + k] = static_cast<std::uint8_t>(value >> (8 * k));
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    return uuid(bytes);
}

} // namespace uuids

std::size_t std::hash<uuids::uuid>::operator()(const uuids::uuid &id) const noexcept
{
    std::size_t h = 1469598103934665603ull;
    for (auto b : id.as_bytes())
        h = (h ^ b) * 1099511628211ull;
    return h;
}
