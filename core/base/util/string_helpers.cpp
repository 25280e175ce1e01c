#include "core/base/util/string_helpers.h"

namespace tcv {
namespace {

bool is_c_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char c_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool equal_bytes(std::string_view a, std::string_view b, bool case_sensitive)
{
    if (a.size() != b.size())
        return false;
    if (case_sensitive)
        return a == b;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (c_lower(a[i]) != c_lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

std::vector<std::string> split_string(std::string_view text, char delimiter)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(delimiter, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string join_strings(const std::vector<std::string> &strings, char separator)
{
    std::string joined;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (i > 0)
            joined += separator;
        joined += strings[i];
    }
    return joined;
}

std::string trim_end(std::string text)
{
    std::size_t end = text.size();
    while (end > 0 && is_c_space(text[end - 1]))
        --end;
    text.resize(end);
    return text;
}

std::string trim(std::string text)
{
    text = trim_end(std::move(text));
    std::size_t begin = 0;
    while (begin < text.size() && is_c_space(text[begin]))
        ++begin;
    text.erase(0, begin);
    return text;
}

bool starts_with(std::string_view text, std::string_view prefix, bool case_sensitive)
{
    if (prefix.size() > text.size())
        return false;
    return equal_bytes(text.substr(0, prefix.size()), prefix, case_sensitive);
}

bool string_equals(std::string_view a, std::string_view b, bool case_sensitive)
{
    return equal_bytes(a, b, case_sensitive);
}

int hex_digit_value(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace tcv
