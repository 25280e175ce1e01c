#include "devices/firmware/firmware_version.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <stdexcept>

namespace tcv::hw {
namespace {

[[noreturn]] void bad_version()
{
    throw std::invalid_argument("*** bad FW version");
}

std::optional<std::uint64_t> decimal(std::string_view part)
{
    std::uint64_t value = 0;
    const char *end = part.data() + part.size();
    const auto [stop, error] = std::from_chars(part.data(), end, value);
    if (part.empty() || error != std::errc{} || stop != end)
        return std::nullopt;
    return value;
}

// The number of a third or fourth part, which may start with a letter that is kept aside.
std::uint64_t lettered(std::string_view part, std::uint64_t &letter)
{
    if (!std::isalpha(static_cast<unsigned char>(part.front())))
        bad_version();
    letter = static_cast<unsigned char>(part.front());
    part.remove_prefix(1);
    if (part.empty())
        return 0;
    const auto value = decimal(part);
    if (!value)
        bad_version();
    return *value;
}

std::uint64_t part_value(std::string_view part, int position, std::uint64_t &letter)
{
    if (part.empty())
        bad_version();
    if (const auto value = decimal(part))
        return *value;
    if (position == 0 && part == "X")
        return 0;
    if (position >= 2)
        return lettered(part, letter);
    bad_version();
}

} // namespace

bool parse_firmware_version(std::string_view text, fw_version_t &out)
{
    out = {};
    std::uint64_t *const fields[] = {&out.major, &out.minor, &out.patch, &out.build};
    int parts = 0;
    // Split as a stream read at '.' does: a trailing point opens no further part.
    while (!text.empty()) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        if (parts < 4)
            *fields[parts] = part_value(part, parts, out.letter);
        ++parts;
        text = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    }
    return parts >= 3;
}

bool is_newer_firmware(const fw_version_t &a, const fw_version_t &b, bool keep_lettered)
{
    if (b.letter != 0)
        return !keep_lettered;
    if (a.major != b.major)
        return false;
    if (a.minor != b.minor)
        return a.minor > b.minor;
    if (a.patch != b.patch)
        return a.patch > b.patch;
    return a.build > b.build;
}

} // namespace tcv::hw
