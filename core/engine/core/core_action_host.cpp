#include "core/engine/core/core_action_host.h"

#include <algorithm>

#include "core/engine/core/core.h"
#include "core/model/profiles/storage.h"
#include "core/base/util/path_checks.h"
#include "core/engine/viewmodels/device.h"
#include "devices/adapters/device_adapter.h"

namespace tcv {
namespace {

constexpr const char images_folder_name[] = "Images";

} // namespace

const plugins::Storage *CoreActionHost::plugin_store() const
{
    return m_core.mPlugins.get();
}

std::optional<bool> CoreActionHost::device_high_dpi(const std::string &device_id) const
{
    const auto device = m_core.device_viewmodel(device_id);
    if (!device)
        return std::nullopt;
    return device->adapter && device->adapter->isHighDpi();
}

actions::DisplayedLocation CoreActionHost::displayed_location(const std::string &device_id) const
{
    const auto here = m_core.displayed_location(device_id);
    return {here.model, here.device_id, here.umbrella, here.page};
}

bool CoreActionHost::switch_to_profile(const std::string &device_id, const uuids::uuid &page, int page_index)
{
    return m_core.switch_to_profile(device_id, page, page_index);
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
