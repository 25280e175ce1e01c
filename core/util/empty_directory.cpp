#include "core/util/empty_directory.h"

#include <system_error>

#include "core/util/path_checks.h"

namespace fs = std::filesystem;

namespace tcv {

bool is_empty_directory(const fs::path &folder)
{
    const fs::file_status status = fs::status(folder);
    if (!fs::exists(status))
        throw fs::filesystem_error("file not found", folder,
                                   std::make_error_code(std::errc::no_such_file_or_directory));
    if (!fs::is_directory(status))
        throw fs::filesystem_error("invalid entry", folder,
                                   std::make_error_code(std::errc::not_a_directory));
    for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
        if (!is_hidden_name(entry.path()))
            return false;
    }
    return true;
}

} // namespace tcv
