#include "core/model/dom/profile_import.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "core/model/dom/folder_names.h"
#include "core/model/dom/import_errors.h"
#include "core/model/dom/manifest_files.h"
#include "core/model/dom/manifest_readers.h"
#include "core/model/dom/orphan_pages.h"
#include "core/model/dom/resource_paths.h"
#include "core/base/logging/logging.h"

namespace fs = std::filesystem;

namespace tcv::dom::profile {
namespace {

using logging::msg_type;

struct Format {
    uuids::uuid (*uuid_of)(const fs::path &);
    bool (*is_page_folder)(const fs::path &);
    std::optional<Profile> (*import_profile)(const fs::path &);
    void (*build_profiles_tree)(Profile &, LoadedPages &);
    bool needs_conversion;
};

std::optional<Profile> read_page(uuids::uuid (*uuid_of)(const fs::path &), const fs::path &folder)
{
    const auto id = uuid_of(folder);
    if (id.is_nil())
        throw std::runtime_error("profile has malformed uuid: " + folder.stem().string());
    Profile page;
    from_json(read_json_file(folder / "manifest.json"), page);
    page.folder = folder;
    page.UUID = id;
    rename_legacy_actions(page);
    return page;
}

// Removes the UUIDs that were not loaded, then repeats, keeping the order of the rest.
void clean_page_list(std::vector<uuids::uuid> &pages, const LoadedPages &loaded)
{
    std::unordered_set<uuids::uuid> seen;
    std::erase_if(pages, [&](const uuids::uuid &id) { return !loaded.contains(id) || !seen.insert(id).second; });
}

std::optional<Umbrella> read_umbrella(const Format &format, const uuids::uuid &id, const fs::path &folder,
                                      const nlohmann::json &manifest, std::string_view function)
{
    Umbrella umbrella;
    from_json(manifest, umbrella);
    umbrella.folder = folder;
    umbrella.UUID = id;
    umbrella.needs_conversion = format.needs_conversion;

    LoadedPages loaded;
    bool all_pages_read = true;
    for (const auto &entry : fs::directory_iterator(folder / "Profiles")) {
        if (!format.is_page_folder(entry.path()))
            continue;
        auto page = format.import_profile(entry.path());
        if (!page) {
            all_pages_read = false;
            continue;
        }
        const auto page_id = page->UUID;
        loaded.try_emplace(page_id, std::move(*page));
    }

    auto &pages = umbrella.Pages;
    clean_page_list(pages.Pages, loaded);
    if (pages.Pages.empty())
        throw std::runtime_error("no pages in umbrella: " + uuids::to_string(id));

    if (std::find(pages.Pages.begin(), pages.Pages.end(), pages.Current) == pages.Pages.end()) {
        logging::log(1, "DOM", function, msg_type::text, "Failed to find last selected page '{}' for umbrella '{}'",
                     pages.Current, id);
        pages.Current = pages.Pages.front();
    }

    if (std::find(pages.Pages.begin(), pages.Pages.end(), pages.Default) != pages.Pages.end()) {
        logging::log(1, "DOM", function, msg_type::text,
                     "Failed to map default page '{}' for umbrella '{}' (duplicate)", pages.Default, id);
        pages.Default = uuids::uuid();
    } else if (!pages.Default.is_nil() && !loaded.contains(pages.Default)) {
        logging::log(1, "DOM", function, msg_type::text, "Failed to find default page '{}' for umbrella '{}'",
                     pages.Default, id);
        pages.Default = uuids::uuid();
    }

    std::vector<uuids::uuid> top = pages.Pages;
    if (loaded.contains(pages.Default))
        top.push_back(pages.Default);
    for (const auto &page_id : top) {
        auto node = loaded.extract(page_id);
        pages.profiles.insert_or_assign(page_id, std::move(node.mapped()));
    }

    for (const auto &page_id : top)
        format.build_profiles_tree(pages.profiles.at(page_id), loaded);
    for (const auto &page_id : top)
        attach_container_folders(pages.profiles.at(page_id), loaded, function);

    set_aside_orphans(loaded, id, folder, all_pages_read, function);
    resolve_resource_paths(umbrella);
    return umbrella;
}

} // namespace
} // namespace tcv::dom::profile

namespace tcv::dom::profile::v20 {

std::optional<Umbrella> import_umbrella(const uuids::uuid &id, const fs::path &folder, const nlohmann::json &manifest)
{
    static const Format format{tcv::uuid_from_base32_path, tcv::is_base32_page_folder, pvt::import_profile, pvt::build_profiles_tree, true};
    const std::string_view function = __PRETTY_FUNCTION__;
    return run_logged(function, [&] { return read_umbrella(format, id, folder, manifest, function); });
}

namespace pvt {

std::optional<Profile> import_profile(const fs::path &folder)
{
    return run_logged(__PRETTY_FUNCTION__, [&] { return read_page(tcv::uuid_from_base32_path, folder); });
}

void build_profiles_tree(Profile &page, LoadedPages &loaded)
{
    attach_folders(page, loaded, __PRETTY_FUNCTION__);
}

} // namespace pvt
} // namespace tcv::dom::profile::v20

namespace tcv::dom::profile::v30 {

std::optional<Umbrella> import_umbrella(const uuids::uuid &id, const fs::path &folder, const nlohmann::json &manifest)
{
    static const Format format{tcv::uuid_from_path, tcv::is_uuid_page_folder, pvt::import_profile, pvt::build_profiles_tree, false};
    const std::string_view function = __PRETTY_FUNCTION__;
    return run_logged(function, [&] { return read_umbrella(format, id, folder, manifest, function); });
}

namespace pvt {

std::optional<Profile> import_profile(const fs::path &folder)
{
    return run_logged(__PRETTY_FUNCTION__, [&] { return read_page(tcv::uuid_from_path, folder); });
}

void build_profiles_tree(Profile &page, LoadedPages &loaded)
{
    attach_folders(page, loaded, __PRETTY_FUNCTION__);
}

} // namespace pvt
} // namespace tcv::dom::profile::v30
