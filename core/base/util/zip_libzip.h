#pragma once
// Internal to the zip layer: libzip result mapping, member data and path containment.

#include "core/base/util/zip_entry.h"
#include "core/base/util/zip_error.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include <zip.h>

namespace orv::zip::detail {

// Success for ZIP_ER_OK, otherwise the matching error with the code's text.
result<void> from_libzip_error(int libzip_code, std::string subject = {});
Error error_from(zip_error_t *error, std::string subject = {});

struct Member {
    Entry entry;
    zip_uint64_t index = 0;
    bool is_symlink = false;
    // Permission bits (set-id and sticky included) recorded by a Unix-like system, when the
    // archive has them.
    std::optional<unsigned> permissions;
    std::optional<std::time_t> mtime;
};

// Reads one member's listing data; fails with the library's error.
result<Member> describe_member(zip_t *archive, zip_uint64_t index);

using member_callback = std::function<result<void>(const Member &)>;

// Walks every member in archive order. A closed archive or one without members fails with
// read_failed; a stop request ends the walk with cancelled before the next member.
result<void> walk_members(zip_t *archive, const member_callback &callback, const std::stop_token &stop);

using byte_sink = std::function<result<void>(std::span<const std::uint8_t>)>;

// Streams a member's bytes to sink. Reads to the end so that the library checks the CRC, and
// fails when the data is longer or shorter than the listed size. A member listed, or found while
// decompressing, to be larger than max_bytes is refused with too_large before more reaches sink.
result<void> read_member(zip_t *archive, const Member &member, std::uint64_t max_bytes, const byte_sink &sink);

// The name two members that land on the same path share: "./a", "a/" and "a" are all "a".
std::string member_key(const std::string &name);

// Whether path lies inside base, compared element by element after lexical normalisation;
// with allow_equal the base itself counts as inside.
bool lies_within(const std::filesystem::path &path, const std::filesystem::path &base, bool allow_equal);

} // namespace orv::zip::detail
