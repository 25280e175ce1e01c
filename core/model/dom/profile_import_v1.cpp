#include "core/model/dom/profile_import_v1.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/model/dom/folder_link.h"
#include "core/model/dom/folder_names.h"
#include "core/model/dom/json_forms.h"
#include "core/model/dom/orphan_pages.h"
#include "core/model/dom/page_import_v1.h"
#include "core/base/util/json_values.h"

namespace fs = std::filesystem;

namespace tcv::dom::profile::v10 {
namespace pvt {
namespace {

// The target of the page's first next-page action (nil when its settings name none); no value
// when the page has no next-page action.
std::optional<uuids::uuid> next_page(const Profile &page)
{
    for (const auto kind : ordered_kinds(page)) {
        const auto &controller = page.Controllers.at(kind);
        for (const auto &position : ordered_positions(controller)) {
            const auto &action = controller.Actions.at(position);
            if (action.UUID == next_page_action_id)
                return tcv::folder_profile_uuid(action);
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<uuids::uuid> build_ordered_pages_uuids(const uuids::uuid &first, const LoadedPages &table)
{
    std::vector<uuids::uuid> chain;
    auto current = first;
    while (table.contains(current)) {
        if (std::find(chain.begin(), chain.end(), current) != chain.end())
            break;
        chain.push_back(current);
        const auto next = next_page(table.at(current));
        if (!next)
            break;
        current = *next;
    }
    return chain;
}

void build_profiles_tree(Profile &page, LoadedPages &table)
{
    attach_folders(page, table, __PRETTY_FUNCTION__);
}

std::vector<Profile> import_pages(const uuids::uuid &id, const fs::path &profile_folder, const fs::path &pages_folder)
{
    auto first = import_profile(profile_folder);
    if (!first)
        throw std::runtime_error("failed to import first page");
    // The folder name gave the first page the profile's own UUID.
    first->UUID = uuids::random_uuid();
    const auto first_id = first->UUID;

    LoadedPages table;
    table.emplace(first_id, std::move(*first));
    bool all_pages_read = true;
    if (fs::exists(fs::symlink_status(pages_folder))) {
        for (const auto &entry : fs::directory_iterator(pages_folder)) {
            if (!tcv::is_uuid_profile_folder(entry.path()))
                continue;
            auto page = import_profile(entry.path());
            if (!page) {
                all_pages_read = false;
                continue;
            }
            const auto page_id = page->UUID;
            table.try_emplace(page_id, std::move(*page));
        }
    }

    std::vector<Profile> pages;
    for (const auto &page_id : build_ordered_pages_uuids(first_id, table))
        pages.push_back(std::move(table.extract(page_id).mapped()));
    for (auto &page : pages)
        build_profiles_tree(page, table);
    for (auto &page : pages)
        attach_container_folders(page, table, __PRETTY_FUNCTION__);

    set_aside_orphans(table, id, profile_folder, all_pages_read, __PRETTY_FUNCTION__);

    if (pages.empty())
        throw std::runtime_error("umbrella has no pages, uuid: " + profile_folder.stem().string());
    return pages;
}

} // namespace pvt

std::optional<Umbrella> import_umbrella(const uuids::uuid &id, const fs::path &folder, const nlohmann::json &manifest)
{
    Umbrella umbrella;
    umbrella.needs_conversion = true;
    umbrella.folder = folder;
    umbrella.UUID = id;
    umbrella.Name = forms::text(manifest, "Name");
    umbrella.Device.Model = forms::text(manifest, "DeviceModel");
    umbrella.Device.UUID = forms::text(manifest, "DeviceUUID");
    umbrella.AppIdentifier = tcv::json_optional_string(manifest, "AppIdentifier");
    umbrella.ReadOnly = forms::optional_flag(manifest, "ReadOnly");
    umbrella.InstalledByPluginUUID = tcv::json_optional_string(manifest, "InstalledByPluginUUID");
    umbrella.PreconfiguredName = tcv::json_optional_string(manifest, "PreconfiguredName");

    auto pages = pvt::import_pages(id, folder, folder / "Profiles");
    umbrella.Pages.Current = pages.front().UUID;
    for (auto &page : pages) {
        const auto page_id = page.UUID;
        umbrella.Pages.Pages.push_back(page_id);
        umbrella.Pages.profiles.insert_or_assign(page_id, std::move(page));
    }
    return umbrella;
}

} // namespace tcv::dom::profile::v10
