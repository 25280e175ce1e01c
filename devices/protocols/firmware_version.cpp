#include "devices/protocols/firmware_version.h"

#include <cctype>
#include <charconv>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tcv::hw {

namespace {

[[noreturn]] void bad_version()
{
    throw std::invalid_argument("*** bad FW version");
}

bool parse_number(std::string_view text, std::uint64_t &out)
{
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> split_parts(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            return parts;
        start = dot + 1;
    }
}

// A part that is not a plain number: what its position allows.
std::uint64_t parse_odd_part(std::string_view part, std::size_t position, TCVFirmwareVersion &out)
{
    if (part.empty())
        bad_version();
    if (position == 0 && part == "X")
        return 0;
    if ((position == 2 || position == 3) && std::isalpha(static_cast<unsigned char>(part.front()))) {
        out.letter = static_cast<unsigned char>(part.front());
        std::uint64_t number = 0;
        if (part.size() > 1 && !parse_number(part.substr(1), number))
            bad_version();
        return number;
    }
    bad_version();
}

} // namespace

bool parse_dotted_firmware_version(const std::string &text, TCVFirmwareVersion &out)
{
    out = TCVFirmwareVersion{};
    const std::vector<std::string_view> parts = split_parts(text);
    std::uint64_t *fields[] = {&out.major, &out.minor, &out.patch, &out.build};
    for (std::size_t i = 0; i < parts.size() && i < std::size(fields); ++i) {
        if (!parse_number(parts[i], *fields[i]))
            *fields[i] = parse_odd_part(parts[i], i, out);
    }
    return parts.size() >= 3;
}

bool is_newer_dotted_firmware(const TCVFirmwareVersion &a, const TCVFirmwareVersion &b, bool keepLettered)
{
    if (b.letter != 0)
        return !keepLettered;
    if (a.major != b.major)
        return false;
    if (a.minor != b.minor)
        return a.minor > b.minor;
    if (a.patch != b.patch)
        return a.patch > b.patch;
    return a.build > b.build;
}

} // namespace tcv::hw
