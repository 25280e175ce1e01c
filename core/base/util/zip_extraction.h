#pragma once
// Internal to the zip layer: writes archive members below a target folder, refusing any member
// that would land outside it, directly or through a symbolic link, and stopping once the limits'
// bytes have come out.

#include "core/base/util/zip_libzip.h"
#include "core/base/util/zip_reader.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orv::zip::detail {

class Extraction {
public:
    // base must be absolute and lexically normal.
    Extraction(zip_t *archive, std::filesystem::path base, const Limits &limits);

    result<void> extract(const Member &member);
    // Checks that every link made still resolves inside the target once all members are out;
    // a later member can change what an earlier link resolves to.
    result<void> verify_links() const;

private:
    result<std::filesystem::path> destination(const Member &member) const;
    result<void> make_directory(const Member &member, const std::filesystem::path &dest) const;
    result<void> write_file(const Member &member, const std::filesystem::path &dest);
    result<void> make_link(const Member &member, const std::filesystem::path &dest);
    // Reads the member through the member bound and what is left of the total bound.
    result<void> read_counted(const Member &member, std::uint64_t max_bytes, const byte_sink &sink);
    bool resolves_inside(const std::filesystem::path &path) const;

    zip_t *m_archive;
    std::filesystem::path m_base;
    std::filesystem::path m_real_base;
    Limits m_limits;
    std::uint64_t m_extracted = 0;

    struct Link {
        std::filesystem::path path;
        std::string member;
    };
    std::vector<Link> m_links;
};

} // namespace orv::zip::detail
