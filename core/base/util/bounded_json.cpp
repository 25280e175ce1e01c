#include "core/base/util/bounded_json.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <ios>
#include <system_error>
#include <variant>

namespace tcv {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Fault {
    std::size_t byte = 0; // offset of the offending character
    std::string reason;
    bool placed = true; // false when the library does not say where the fault is
};

// The offset of the first bracket that opens a level beyond the limit, found without recursion.
// Brackets inside strings do not count; a backslash in a string hides the character after it.
std::optional<std::size_t> too_deep_at(std::string_view text)
{
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        switch (c) {
        case '"':
            in_string = true;
            break;
        case '[':
        case '{':
            if (++depth > limits::json_depth)
                return i;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

// The library's message names the fault and then quotes the last token it read ("...; last read:
// '<text>'"). Only the part between the position prefix and that quote is kept.
std::string reason_of(const json::parse_error &e)
{
    std::string_view message = e.what();
    if (const auto colon = message.find(": "); colon != std::string_view::npos)
        message.remove_prefix(colon + 2);
    if (const auto quote = message.find("; last read:"); quote != std::string_view::npos)
        message = message.substr(0, quote);
    return std::string(message);
}

nlohmann::detail::position_t position_of(std::string_view text, std::size_t byte)
{
    byte = std::min(byte, text.size());
    const std::string_view before = text.substr(0, byte);
    const auto newline = before.rfind('\n');
    const std::size_t line_start = newline == std::string_view::npos ? 0 : newline + 1;
    nlohmann::detail::position_t position;
    position.chars_read_total = byte;
    position.lines_read = std::size_t(std::count(before.begin(), before.end(), '\n'));
    position.chars_read_current_line = byte - line_start + 1;
    return position;
}

std::variant<json, Fault> parse(std::string_view text)
{
    if (const auto at = too_deep_at(text))
        return Fault{*at, "nested deeper than " + std::to_string(limits::json_depth) + " levels"};
    try {
        return json::parse(text, nullptr, true, false);
    } catch (const json::parse_error &e) {
        // The library counts bytes from 1.
        return Fault{e.byte == 0 ? 0 : e.byte - 1, reason_of(e)};
    } catch (const json::out_of_range &) {
        // A number beyond what a double holds; the library's message quotes it, so it is not used.
        return Fault{0, "number out of range", false};
    }
}

[[noreturn]] void throw_too_large(const fs::path &path, std::uintmax_t max_bytes)
{
    throw std::ios_base::failure("file larger than " + std::to_string(max_bytes) + " bytes: " + path.string());
}

} // namespace

std::optional<json> parse_bounded_json(std::string_view text, std::string *error)
{
    auto result = parse(text);
    if (auto *value = std::get_if<json>(&result))
        return std::move(*value);
    if (error) {
        const auto &fault = std::get<Fault>(result);
        *error = "JSON " + fault.reason;
        if (fault.placed) {
            const auto position = position_of(text, fault.byte);
            *error += " at line " + std::to_string(position.lines_read + 1) + ", column "
                      + std::to_string(position.chars_read_current_line);
        }
    }
    return std::nullopt;
}

json parse_bounded_json(std::string_view text)
{
    auto result = parse(text);
    if (auto *value = std::get_if<json>(&result))
        return std::move(*value);
    const auto &fault = std::get<Fault>(result);
    if (!fault.placed)
        throw json::parse_error::create(101, 0, fault.reason, nullptr);
    throw json::parse_error::create(101, position_of(text, fault.byte), fault.reason, nullptr);
}

std::string read_bounded_file(const fs::path &path, std::uintmax_t max_bytes)
{
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec || !fs::is_regular_file(status))
        throw std::ios_base::failure("not a readable regular file: " + path.string());
    const auto size = fs::file_size(path, ec);
    if (ec)
        throw std::ios_base::failure("cannot read " + path.string());
    if (size > max_bytes)
        throw_too_large(path, max_bytes);

    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::ios_base::failure("cannot open " + path.string());
    std::string data;
    data.reserve(std::size_t(size));
    std::array<char, 64 * 1024> buffer;
    while (in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        data.append(buffer.data(), std::size_t(in.gcount()));
        if (data.size() > max_bytes)
            throw_too_large(path, max_bytes);
    }
    if (in.bad())
        throw std::ios_base::failure("cannot read " + path.string());
    return data;
}

json read_bounded_json_file(const fs::path &path)
{
    return parse_bounded_json(read_bounded_file(path));
}

} // namespace tcv
