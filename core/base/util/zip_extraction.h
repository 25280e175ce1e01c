#pragma once
// Internal to the zip layer: writes archive members below a target folder, refusing any member
// that would land outside it, directly or through a symbolic link.

#include "core/base/util/zip_libzip.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orv::zip::detail {

class Extraction {
public:
    // base must be absolute and lexically normal.
    Extraction(zip_t *archive, std::filesystem::path base);

    result<void> extract(const Member &member);
    // Checks that every link made still resolves inside the target once all members are out;
    // a later member can change what an earlier link resolves to.
    result<void> verify_links() const;

private:
    result<std::filesystem::path> destination(const Member &member) const;
    result<void> make_directory(const Member &member, const std::filesystem::path &dest) const;
    result<void> write_file(const Member &member, const std::filesystem::path &dest) const;
    result<void> make_link(const Member &member, const std::filesystem::path &dest);
    bool resolves_inside(const std::filesystem::path &path) const;

    zip_t *m_archive;
    std::filesystem::path m_base;
    std::filesystem::path m_real_base;

    struct Link {
        std::filesystem::path path;
        std::string member;
    };
    std::vector<Link> m_links;
};

} // namespace orv::zip::detail
