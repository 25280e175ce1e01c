#pragma once
// Firmware versions of the units as numbers: parsing a unit's version text and the rule that tells
// whether one version is newer than another.

#include <cstdint>
#include <string_view>

namespace tcv::hw {

struct fw_version_t {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::uint64_t build = 0;
    std::uint64_t letter = 0; // the character that prefixed the third or fourth part; 0 = none

    friend bool operator==(const fw_version_t &, const fw_version_t &) = default;
};

// Parses up to four decimal parts separated by points ("1.02.004", "X.4.7", "1.0.b12") into `out`;
// parts beyond the fourth are ignored. True when at least three parts were read. A text that is no
// version at all (an empty part, a second part that is not a number, a stray character) throws
// std::invalid_argument "*** bad FW version", as the units' own parsers do.
bool parse_firmware_version(std::string_view text, fw_version_t &out);

// Whether `a` is newer than `b`, the rule most units follow: a lettered `b` answers
// !keep_lettered; a different major number is never newer; otherwise minor, then patch, then
// build decide.
bool is_newer_firmware(const fw_version_t &a, const fw_version_t &b, bool keep_lettered);

} // namespace tcv::hw
