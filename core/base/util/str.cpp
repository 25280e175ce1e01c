#include "core/base/util/str.h"

#include <cctype>

namespace {

bool is_space(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

char fold(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool bytes_equal(char a, char b, bool case_sensitive)
{
    return case_sensitive ? a == b : fold(a) == fold(b);
}

bool ranges_equal(std::string_view a, std::string_view b, bool case_sensitive)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!bytes_equal(a[i], b[i], case_sensitive))
            return false;
    }
    return true;
}

template <typename Separator>
std::string join_parts(const std::vector<std::string> &parts, Separator separator)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0)
            out += separator;
        out += parts[i];
    }
    return out;
}

} // namespace

namespace orv::str {

std::string_view trim(std::string_view text)
{
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    return text;
}

std::vector<std::string> split(std::string_view text, char delimiter, bool keep_empty)
{
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(delimiter, start);
        const std::string_view part = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (keep_empty || !part.empty())
            parts.emplace_back(part);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return parts;
}

std::string join(const std::vector<std::string> &parts, char separator)
{
    return join_parts(parts, separator);
}

std::string join(const std::vector<std::string> &parts, std::string_view separator)
{
    return join_parts(parts, separator);
}

bool is_equal(std::string_view a, std::string_view b, bool case_sensitive)
{
    return ranges_equal(a, b, case_sensitive);
}

bool has_prefix(std::string_view text, std::string_view prefix, bool case_sensitive)
{
    return prefix.size() <= text.size() && ranges_equal(text.substr(0, prefix.size()), prefix, case_sensitive);
}

bool has_suffix(std::string_view text, std::string_view suffix, bool case_sensitive)
{
    return suffix.size() <= text.size()
           && ranges_equal(text.substr(text.size() - suffix.size()), suffix, case_sensitive);
}

bool wildcard_match(std::string_view text, std::string_view pattern, bool case_sensitive)
{
    std::size_t t = 0;
    std::size_t p = 0;
    // One back-track point: the last "*" seen and the text position its next retry starts at.
    bool have_star = false;
    std::size_t star_p = 0;
    std::size_t star_t = 0;

    for (;;) {
        if (p < pattern.size() && pattern[p] == '?' && t < text.size()) {
            ++p;
            ++t;
            continue;
        }
        if (p < pattern.size() && pattern[p] == '*') {
            while (p < pattern.size() && pattern[p] == '*')
                ++p;
            if (p == pattern.size())
                return true;
            have_star = true;
            star_p = p - 1;
            star_t = t < text.size() ? t + 1 : text.size();
            continue;
        }
        if (p < pattern.size() && pattern[p] != '?' && t < text.size()
            && bytes_equal(pattern[p], text[t], case_sensitive)) {
            ++p;
            ++t;
            continue;
        }
        if (p == pattern.size() && t == text.size())
            return true;
        if (!have_star || star_t == text.size())
            return false;
        // Restart at the star, which now swallows one more byte.
        p = star_p;
        t = star_t;
    }
}

} // namespace orv::str

namespace orv::str::detail {

bool append_utf8_code_point(std::uint32_t cp, std::string &out)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    if (cp <= 0x7F) {
        out += static_cast<char>(cp);
    } else if (cp <= 0x7FF) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0xFFFF) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return true;
}

} // namespace orv::str::detail
