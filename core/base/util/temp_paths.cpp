#include "core/base/util/temp_paths.h"

#include "core/base/util/uuid.h"

namespace fs = std::filesystem;

namespace tcv {

fs::path temp_folder_override;

fs::path temp_folder(std::error_code &ec)
{
    std::error_code local;
    fs::path folder = temp_folder_override;
    if (folder.empty())
        folder = fs::temp_directory_path(local);
    if (!local)
        fs::create_directories(folder, local);
    if (local) {
        ec = local;
        return {};
    }
    return folder;
}

fs::path make_temp_directory()
{
    std::error_code ec;
    const fs::path base = temp_folder(ec);
    if (ec)
        throw fs::filesystem_error("cannot make the temporary folder", temp_folder_override, ec);
    const fs::path folder = base / make_uuid_string();
    fs::create_directories(folder);
    return folder;
}

std::string make_uuid_string(std::string_view suffix)
{
    std::string text = uuids::to_string(uuids::random_uuid());
    text += suffix;
    return text;
}

} // namespace tcv
