#include <system_error>

#include "core/model/dom/profile_folder.h"
#include "core/model/profiles/clone_steps.h"
#include "core/model/profiles/storage.h"

namespace fs = std::filesystem;

namespace tcv::profiles::clone::details {
namespace {

// A manifest that replaces an existing file is not the call's to remove.
void track_new_manifest(created_list_t &created, const fs::path &folder)
{
    const fs::path manifest = folder / "manifest.json";
    std::error_code error;
    if (!fs::exists(fs::symlink_status(manifest, error)))
        created.push_back(manifest);
}

} // namespace

bool create_directories_tracked(created_list_t &created, const fs::path &path)
{
    fs::path prefix;
    for (const auto &component : path) {
        prefix /= component;
        std::error_code error;
        const auto status = fs::status(prefix, error);
        if (fs::exists(status)) {
            if (fs::is_directory(status))
                continue;
            return false;
        }
        if (!fs::create_directory(prefix, error) || error)
            return false;
        created.push_back(prefix);
    }
    return true;
}

bool store_profile_tree(const tcv::dom::Profile &page, options_t options, created_list_t &created)
{
    if (!create_directories_tracked(created, page.folder)
        || !create_directories_tracked(created, page.folder / "Images"))
        return false;
    track_new_manifest(created, page.folder);
    if (!tcv::export_profile(page, options))
        return false;
    for (const auto &[key, folder] : page.children)
        if (!store_profile_tree(folder, options, created))
            return false;
    return true;
}

bool store_umbrella_tree(const tcv::dom::Umbrella &umbrella, options_t options, created_list_t &created)
{
    if (!create_directories_tracked(created, umbrella.folder)
        || !create_directories_tracked(created, umbrella.folder / pages_folder_name())
        || !create_directories_tracked(created, umbrella.folder / "Images"))
        return false;
    track_new_manifest(created, umbrella.folder);
    if (!tcv::export_umbrella(umbrella, options))
        return false;
    for (const auto &[uuid, page] : umbrella.Pages.profiles)
        if (!store_profile_tree(page, options, created))
            return false;
    return true;
}

void rollback(const created_list_t &created)
{
    for (auto it = created.rbegin(); it != created.rend(); ++it) {
        std::error_code ignored;
        fs::remove(*it, ignored);
    }
}

} // namespace tcv::profiles::clone::details
