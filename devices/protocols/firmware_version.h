#pragma once
// The parsed form of a unit's firmware version text, and the dotted-text rules most key-pad
// families share.

#include <cstdint>
#include <string>

struct TCVFirmwareVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::uint64_t build = 0;
    std::uint64_t letter = 0; // code of a letter that prefixed the third or fourth part; 0 = none

    friend bool operator==(const TCVFirmwareVersion &, const TCVFirmwareVersion &) = default;
};

namespace tcv::hw {

// Parses "major.minor.patch.build" into out (reset first). "X" as the first part means major 0; a
// third or fourth part may start with one letter ("1.0.b12"); parts beyond the fourth are ignored.
// Returns true when at least three parts were read. Throws std::invalid_argument("*** bad FW
// version") on an empty part or a part that is not a number where one is needed.
bool parse_dotted_firmware_version(const std::string &text, TCVFirmwareVersion &out);

// Whether a is newer than b: only within the same major version, by minor, patch and build. A
// lettered b counts as older exactly when keepLettered is false.
bool is_newer_dotted_firmware(const TCVFirmwareVersion &a, const TCVFirmwareVersion &b, bool keepLettered);

} // namespace tcv::hw
