#include "core/core/core_action_host.h"

#include <algorithm>

#include "core/core/core.h"
#include "core/profiles/storage.h"
#include "core/util/path_checks.h"

namespace tcv {
namespace {

constexpr const char images_folder_name[] = "Images";

} // namespace

const plugins::Storage *CoreActionHost::plugin_store() const
{
    return m_core.mPlugins.get();
}

// The three answers below come from a device's view model; a device without an entry has none.
std::optional<bool> CoreActionHost::device_high_dpi(const std::string &) const
{
    return std::nullopt;
}

actions::DisplayedLocation CoreActionHost::displayed_location(const std::string &) const
{
    return {};
}

bool CoreActionHost::switch_to_profile(const std::string &, const uuids::uuid &, int)
{
    return false;
}

int CoreActionHost::page_count(const uuids::uuid &profile) const
{
    const auto *record = m_core.mProfiles->find_umbrella_record(profile);
    return record ? static_cast<int>(record->Pages.Pages.size()) : 0;
}

int CoreActionHost::current_page_index(const uuids::uuid &profile) const
{
    const auto *record = m_core.mProfiles->find_umbrella_record(profile);
    if (!record)
        return -1;
    const auto &pages = record->Pages.Pages;
    const auto current = std::find(pages.begin(), pages.end(), record->Pages.Current);
    return current == pages.end() ? -1 : static_cast<int>(current - pages.begin());
}

std::vector<uuids::uuid> CoreActionHost::ordered_pages(const uuids::uuid &profile) const
{
    const auto *record = m_core.mProfiles->find_umbrella_record(profile);
    return record ? record->Pages.Pages : std::vector<uuids::uuid>{};
}

bool CoreActionHost::owns_image_file(const Address &address, const std::filesystem::path &file) const
{
    const auto location = m_core.mProfiles->locate_page(address.page, address.device_id);
    if (!location || location.page->folder.empty() || file.empty())
        return false;
    return is_inside_for_removal(file, location.page->folder / images_folder_name);
}

} // namespace tcv
