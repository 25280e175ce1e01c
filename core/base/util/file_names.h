#pragma once
// Safe file names and the reverse-domain identifiers of plug-ins and icon packs.

#include <string>
#include <string_view>

namespace tcv {

// Trims white space from the name, then turns every white-space character into a blank and each
// of " * / : < > ? \ | into the replacement, in place. Returns a copy up to the first zero byte.
std::string sanitize_file_name(std::string &name, char replacement);

// 1 to 256 ASCII letters, digits, "-" and "."; at least one "."; no "-" or "." at either end and
// no two of them in a row.
bool is_valid_reverse_dns_identifier(std::string_view text) noexcept;

} // namespace tcv
