#include "core/model/dom/backup_archive.h"

#include "core/model/dom/backup_zip.h"
#include "core/base/logging/logging.h"
#include "core/base/util/temp_paths.h"

#include <optional>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace tcv::packaging {

namespace {

// Removes the temporary folder however the backup ends; what cannot be removed stays behind.
class temp_folder_guard {
public:
    temp_folder_guard() = default;
    ~temp_folder_guard()
    {
        if (m_path.empty())
            return;
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    temp_folder_guard(const temp_folder_guard &) = delete;
    temp_folder_guard &operator=(const temp_folder_guard &) = delete;

    void set(fs::path path) { m_path = std::move(path); }

private:
    fs::path m_path;
};

// Copies the folder with everything below it; symbolic links are copied as links (and left out
// of the archive), never followed out of the folder.
void copy_folder(const fs::path &from, const fs::path &to)
{
    const fs::file_status status = fs::status(from);
    if (!fs::is_directory(status)) {
        const std::errc reason =
            fs::exists(status) ? std::errc::not_a_directory : std::errc::no_such_file_or_directory;
        throw fs::filesystem_error("cannot copy folder", from, to, std::make_error_code(reason));
    }
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

} // namespace

bool create_backup(const fs::path &profiles_folder, const fs::path &resources_folder, const fs::path &archive)
{
    temp_folder_guard guard;
    fs::path staging;
    try {
        staging = make_temp_directory();
        guard.set(staging);
        copy_folder(profiles_folder, staging / "Profiles");
        copy_folder(resources_folder, staging / "Resources");
    } catch (const fs::filesystem_error &e) {
        logging::log(0, "Backup", __PRETTY_FUNCTION__, logging::msg_type::text,
                     "Failed to clone data to tmp location for export: {}", e.what());
        return false;
    }

    if (const std::optional<std::string> error = write_archive(staging, archive)) {
        logging::log(0, "Backup", __PRETTY_FUNCTION__, logging::msg_type::text, "Backup error: {}", *error);
        return false;
    }
    return true;
}

} // namespace tcv::packaging
