#pragma once
// Small text jobs on UTF-8 std::string values. Character classes and case are those of the C
// locale, byte by byte: only ASCII letters change case and only ASCII white space is trimmed.

#include <string>
#include <string_view>
#include <vector>

namespace tcv {

// The pieces between delimiters, in order; empty pieces are dropped.
std::vector<std::string> split_string(std::string_view text, char delimiter);
// The strings with one separator between neighbours.
std::string join_strings(const std::vector<std::string> &strings, char separator);

std::string trim(std::string text);
std::string trim_end(std::string text);

// An empty prefix always matches; a prefix longer than the text never does.
bool starts_with(std::string_view text, std::string_view prefix, bool case_sensitive = true);
bool string_equals(std::string_view a, std::string_view b, bool case_sensitive = true);

// The value of one hexadecimal digit in either case, or -1.
int hex_digit_value(char c) noexcept;

} // namespace tcv
