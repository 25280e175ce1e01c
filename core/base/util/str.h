#pragma once
// Byte-string helpers shared across the application. They work byte by byte and never decode
// UTF-8; case folding maps each byte through the C library's tolower in the current locale.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv::str {

// The view without leading and trailing white space (isspace); empty when nothing remains.
std::string_view trim(std::string_view text);

// Cuts the text at every delimiter; empty parts are kept only when keep_empty is set.
// An empty text gives an empty list.
std::vector<std::string> split(std::string_view text, char delimiter, bool keep_empty);

std::string join(const std::vector<std::string> &parts, char separator);
std::string join(const std::vector<std::string> &parts, std::string_view separator);

// In the comparisons below, case_sensitive = false compares after case folding both sides.
bool is_equal(std::string_view a, std::string_view b, bool case_sensitive);
bool has_prefix(std::string_view text, std::string_view prefix, bool case_sensitive);
bool has_suffix(std::string_view text, std::string_view suffix, bool case_sensitive);

// Whole-text match where "?" is one byte and "*" any run of bytes; no escapes, no classes.
bool wildcard_match(std::string_view text, std::string_view pattern, bool case_sensitive);

} // namespace orv::str

namespace orv::str::detail {
// Appends the UTF-8 form of one code point; false (nothing appended) for surrogates and
// values above U+10FFFF.
bool append_utf8_code_point(std::uint32_t code_point, std::string &out);
} // namespace orv::str::detail

// Appends the UTF-8 form of the 32-bit code points in [first, last) to out. Stops at the first
// surrogate or value above U+10FFFF and returns its position; returns last when all converted.
template <typename InputIt>
InputIt append_utf8(InputIt first, InputIt last, std::string &out)
{
    for (; first != last; ++first) {
        if (!orv::str::detail::append_utf8_code_point(static_cast<std::uint32_t>(*first), out))
            break;
    }
    return first;
}
