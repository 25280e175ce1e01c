#pragma once
// Version texts such as "6.9.0.21000" read as dotted numbers.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tcv {

struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    std::uint32_t build = 0;

    friend bool operator==(const Version &, const Version &) = default;
};

// The first four leading dot-separated numbers (missing ones are 0; a suffix is ignored), or
// nothing when the text does not begin with a number.
std::optional<Version> parse_version(std::string_view text);

// -1, 0 or 1 as the first version is lower, equal or higher. Trailing zero segments never matter,
// and a text without a leading number equals version 0.
int compare_versions(std::string_view a, std::string_view b);

} // namespace tcv
