#include "core/model/dom/orphan_pages.h"

#include <ctime>
#include <system_error>

#include <fmt/chrono.h>

#include "core/base/logging/logging.h"
#include "core/base/util/safe_files.h"

namespace fs = std::filesystem;

namespace tcv::dom::profile {
namespace {

using logging::msg_type;

fs::path without_trailing_separator(fs::path p)
{
    if (!p.has_filename() && p.has_relative_path())
        p = p.parent_path();
    return p;
}

} // namespace

fs::path orphans_folder_for(const fs::path &profile_folder)
{
    const fs::path profile = without_trailing_separator(profile_folder);
    const fs::path root = profile.parent_path() / "Orphans";
    const std::string stamp = fmt::format("{:%Y-%m-%d %H.%M.%S}", fmt::localtime(std::time(nullptr)));
    fs::path dated = root / stamp;
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(dated / profile.filename(), ec)); ++n)
        dated = root / fmt::format("{} ({})", stamp, n);
    return dated / profile.filename();
}

void set_aside_orphans(const LoadedPages &orphans, const uuids::uuid &umbrella,
                       const fs::path &profile_folder, bool all_pages_read, std::string_view function)
{
    if (orphans.empty())
        return;
    if (!all_pages_read) {
        for (const auto &[id, page] : orphans)
            logging::log(2, "DOM", function, msg_type::text,
                         "Keep orphaned page or folder '{}' for umbrella '{}': a page failed to load", id,
                         umbrella);
        return;
    }

    const fs::path target = orphans_folder_for(profile_folder);
    for (const auto &[id, page] : orphans) {
        logging::log(2, "DOM", function, msg_type::text, "Prune orphaned page or folder '{}' for umbrella '{}'",
                     id, umbrella);
        std::error_code ec;
        fs::create_directories(target, ec);
        if (!ec)
            tcv::rename_path(page.folder, target / without_trailing_separator(page.folder).filename(), ec);
        if (ec)
            logging::log(1, "DOM", function, msg_type::text, "Failed to move '{}' to '{}': {}",
                         page.folder.string(), target.string(), ec.message());
        else
            logging::log(2, "DOM", function, msg_type::text, "Moved '{}' to '{}'", page.folder.string(),
                         target.string());
    }
}

} // namespace tcv::dom::profile
