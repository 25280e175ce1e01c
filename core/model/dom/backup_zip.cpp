#include "core/model/dom/backup_zip.h"

#include "core/base/util/temp_paths.h"
#include "core/base/util/zip_reader.h"
#include "core/base/util/zip_writer.h"

#include <system_error>

namespace fs = std::filesystem;

namespace tcv::packaging {

namespace {

constexpr int default_compression = 0; // deflate at the library's default level

// A sibling of the archive that nobody else uses; the archive is built there and renamed into
// place, so a failed write never leaves a truncated archive that looks like a complete one.
fs::path partial_path(const fs::path &archive)
{
    fs::path partial = archive;
    partial += "." + make_uuid_string(".part");
    return partial;
}

bool folder_exists(const fs::path &folder)
{
    std::error_code ec;
    return fs::is_directory(folder.empty() ? fs::path(".") : folder, ec);
}

} // namespace

std::optional<std::string> write_archive(const fs::path &source_folder, const fs::path &archive)
{
    std::error_code target_ec, source_ec;
    const fs::path target = fs::absolute(archive, target_ec);
    const fs::path source = fs::absolute(source_folder, source_ec);
    // The zip library creates the file only when it closes; an archive that cannot be placed at
    // all is refused here, as an archive that cannot be opened.
    if (archive.empty() || target_ec || !folder_exists(target.parent_path()))
        return "Failed to open archive";
    if (source_ec)
        return "Failed to write data to archive";

    const fs::path partial = partial_path(target);
    bool written = false;
    {
        orv::zip::Writer writer(partial, default_compression, false);
        if (!writer.is_open())
            return "Failed to open archive";
        written = writer.add(source, source).has_value();
        written = writer.close().has_value() && written;
    }
    std::error_code ec;
    if (written) {
        fs::rename(partial, target, ec);
        written = !ec;
    }
    if (!written) {
        fs::remove(partial, ec);
        return "Failed to write data to archive";
    }
    return std::nullopt;
}

std::optional<std::string> extract_archive(const fs::path &archive, const fs::path &target_folder)
{
    orv::zip::Reader reader(archive);
    if (!reader.is_open())
        return "Failed to open archive";
    const bool extracted = reader.extract_all(target_folder, {}, {}).has_value();
    (void)reader.close();
    if (!extracted)
        return "Failed to extract data from archive";
    return std::nullopt;
}

} // namespace tcv::packaging
