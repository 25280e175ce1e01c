#include "core/model/packaging/export_temp_folder.h"

#include <system_error>

#include "core/base/util/temp_paths.h"

namespace fs = std::filesystem;

namespace tcv::packaging {

ExportTempFolder::ExportTempFolder() : m_path(tcv::make_temp_directory()) {}

ExportTempFolder::~ExportTempFolder()
{
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

void move_archive_into_place(const fs::path &archive, const fs::path &target)
{
    std::error_code ec;
    fs::rename(archive, target, ec);
    if (!ec)
        return;

    const fs::path partial = target.native() + "." + tcv::make_uuid_string(".part");
    try {
        fs::copy_file(archive, partial, fs::copy_options::none);
        fs::rename(partial, target);
    } catch (const fs::filesystem_error &) {
        fs::remove(partial, ec);
        throw;
    }
    fs::remove(archive, ec);
}

} // namespace tcv::packaging
