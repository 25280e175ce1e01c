#pragma once
// Errors of the zip archive layer, which reports every failure as a value and never throws.

#include <expected>
#include <string>
#include <string_view>

namespace orv::zip {

enum class error_code : int {
    already_open = 0,
    open_failed = 1,
    read_failed = 2,
    write_failed = 3,
    entry_not_found = 4,
    bad_password = 5,
    unsupported = 6,
    cancelled = 7,
    too_large = 8,
};

// The fixed text of a code; "unknown error" for any value outside the list.
std::string_view error_text(error_code code);

struct Error {
    error_code code = error_code::read_failed;
    // The member name or file path concerned; empty for archive-level failures.
    std::string subject;
    // The code's text, or a more precise one where the failure has it.
    std::string message;
};

// An error whose message is the code's own text.
Error make_error(error_code code, std::string subject = {});

template <typename T>
using result = std::expected<T, Error>;

} // namespace orv::zip
