#pragma once
// Writes zip archives from folder trees. Never throws; every failure comes back as an
// orv::zip::Error. The archive is written out when it is closed (close or the destructor).

#include "core/base/util/zip_error.h"

#include <filesystem>
#include <functional>
#include <stop_token>

struct zip;

namespace orv::zip {

// Compression values: 1 store, 2 deflate level 2, 3 level 6, 4 level 9, anything else deflate at
// the library's default level.
class Writer {
public:
    // Receives the item about to be added and its compression value (initially the writer's
    // default, changeable); returns false to leave the item, and for a folder its contents, out.
    using entry_filter = std::function<bool(const std::filesystem::directory_entry &, int &compression)>;

    // Opens the archive for writing, appending to an existing one when append is set; a failure
    // is not reported here, the writer just stays closed.
    Writer(const std::filesystem::path &path, int compression, bool append);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    bool is_open() const { return m_archive != nullptr; }
    result<void> open(const std::filesystem::path &path, bool append);
    // Writes the archive out and closes it; write failures surface here.
    result<void> close();

    // Adds source (unless it is base itself) and everything below it, depth first, named
    // relative to base. Symbolic links and special files are left out, never followed.
    result<void> add(const std::filesystem::path &source, const std::filesystem::path &base,
                     const entry_filter &filter = {}, std::stop_token stop = {});

private:
    result<void> add_directory(const std::filesystem::path &folder, const std::filesystem::path &base,
                               const entry_filter &filter, const std::stop_token &stop);
    result<void> add_path(const std::filesystem::path &source, const std::filesystem::path &base,
                          int compression);
    result<void> add_member(const std::filesystem::path &source, const std::string &name, int compression);

    ::zip *m_archive = nullptr;
    std::filesystem::path m_path;
    int m_compression = 0;
};

} // namespace orv::zip
