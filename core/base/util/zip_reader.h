#pragma once
// Reads zip archives: lists members, reads one into memory, extracts into a folder.
// Never throws; every failure comes back as an orv::zip::Error.

#include "core/base/util/input_limits.h"
#include "core/base/util/zip_entry.h"
#include "core/base/util/zip_error.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string_view>
#include <vector>

struct zip;

namespace orv::zip {

// Bounds on an extraction, counted in bytes actually decompressed, never the sizes the archive
// lists.
struct Limits {
    std::uint64_t member_bytes = tcv::limits::member_bytes;
    std::uint64_t total_bytes = tcv::limits::import_bytes;
};

class Reader {
public:
    using entry_callback = std::function<result<void>(const Entry &)>;
    using entry_filter = std::function<bool(const Entry &)>;

    // A closed reader, for callers that open it themselves and want the open's error.
    Reader() = default;
    // Opens the archive; a failure is not reported here, the reader just stays closed.
    explicit Reader(const std::filesystem::path &path);
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    bool is_open() const { return m_archive != nullptr; }

    // Opens an archive and loads its member list. An archive without members fails (code
    // read_failed), one with two members landing on the same path ("a", "./a", "a/") fails with
    // open_failed; either leaves the reader closed. An open reader refuses with already_open.
    result<void> open(const std::filesystem::path &path);
    result<void> load_entries();
    result<void> close();

    // The members loaded at open, in archive order.
    const std::vector<Entry> &entries() const { return m_entries; }

    // Calls back for every member in archive order; a stop request ends the walk with
    // cancelled before the next member, and a callback error ends it with that error.
    result<void> for_each_entry(const entry_callback &callback, std::stop_token stop = {}) const;

    // The bytes of the member whose (forward-slash) name matches exactly. A member larger than
    // max_bytes is refused with too_large; memory never grows past that, whatever size it lists.
    result<std::vector<std::uint8_t>> read_entry(std::string_view name,
                                                 std::uint64_t max_bytes = tcv::limits::manifest_bytes);

    // Extracts the members the filter accepts (all when it is empty) below base. A member that
    // would land outside base (absolute name, "..", or a path or link through which it would
    // escape) is refused, and so (too_large) is a member or a whole extraction beyond limits.
    // Files get normalized modes, whatever the archive records. On any failure, cancellation
    // included, base is removed entirely.
    result<void> extract_all(const std::filesystem::path &base, const entry_filter &filter = {},
                             std::stop_token stop = {}, const Limits &limits = {});

private:
    ::zip *m_archive = nullptr;
    std::vector<Entry> m_entries;
    std::vector<std::uint64_t> m_indices;
};

} // namespace orv::zip
