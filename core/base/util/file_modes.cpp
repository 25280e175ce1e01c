#include "core/base/util/file_modes.h"

namespace fs = std::filesystem;

namespace tcv {

fs::perms normalized_mode(fs::perms requested, bool directory)
{
    constexpr auto executable = fs::perms(0755);
    constexpr auto plain = fs::perms(0644);
    if (directory)
        return executable;
    const bool wants_exec = (requested & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec))
                            != fs::perms::none;
    return wants_exec ? executable : plain;
}

void normalize_mode(const fs::path &path, std::error_code &ec)
{
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || fs::is_symlink(status))
        return;
    fs::permissions(path, normalized_mode(status.permissions(), fs::is_directory(status)),
                    fs::perm_options::replace, ec);
}

} // namespace tcv
