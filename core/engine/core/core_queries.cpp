#include <algorithm>
#include <cctype>

#include <QMetaObject>

#include "core/engine/core/core.h"
#include "core/engine/core/viewmodel_calls.h"
#include "core/model/plugins/storage.h"
#include "core/model/profiles/collectors.h"
#include "core/model/profiles/storage.h"
#include "core/base/util/version.h"

namespace tcv {
namespace {

using Location = profiles::Storage::const_page_location;

int position_in(const std::vector<uuids::uuid> &pages, const uuids::uuid &page)
{
    const auto it = std::find(pages.begin(), pages.end(), page);
    return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

void visit_folders(const dom::Profile &page, const Core::page_visitor_t &visitor)
{
    for (const auto &[id, folder] : page.children) {
        visitor(id, page.UUID);
        visit_folders(folder, visitor);
    }
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Keeps the plug-ins that are not loaded or are loaded in a version older than required.
std::vector<profiles::RequiredPlugin> without_satisfied(std::vector<profiles::RequiredPlugin> required,
                                                        const plugins::Storage &registry)
{
    std::erase_if(required, [&registry](const profiles::RequiredPlugin &plugin) {
        const auto it = registry.plugins().find(lower(plugin.UUID));
        return it != registry.plugins().end() && compare_versions(it->second.first.Version, plugin.Version) >= 0;
    });
    return required;
}

} // namespace

viewmodels::Device *Core::device_entry(const std::string &device_id) const
{
    const auto it = mDevices.find(device_id);
    return it == mDevices.end() ? nullptr : it->second.get();
}

viewmodels::Controller *Core::controller_entry(const std::string &device_id, int kind) const
{
    auto *device = device_entry(device_id);
    return device ? vmcalls::controller(*device, kind) : nullptr;
}

std::pair<int, int> Core::controller_dimensions(const std::string &device_id, int kind) const
{
    const auto *controller = controller_entry(device_id, kind);
    return controller ? vmcalls::dimensions(*controller) : std::pair{0, 0};
}

bool Core::action_supports_controller(const std::string &action_id, int kind) const
{
    const auto *entry = mPlugins->find_action(action_id, false);
    return entry && entry->Controllers.contains(Controller(kind));
}

uuids::uuid Core::umbrella_of_page(const uuids::uuid &page) const
{
    const auto location = mProfiles->locate_page(page);
    return location ? location.umbrella->UUID : uuids::uuid{};
}

bool Core::is_umbrella_read_only(const uuids::uuid &umbrella) const
{
    const auto *record = mProfiles->find_umbrella_record(umbrella);
    return record && record->ReadOnly.value_or(false);
}

std::string Core::umbrella_name(const uuids::uuid &umbrella) const
{
    const auto *record = mProfiles->find_umbrella_record(umbrella);
    return record ? record->Name : std::string();
}

std::string Core::page_name(const uuids::uuid &page) const
{
    const auto location = mProfiles->locate_page(page);
    return location ? location.page->Name : std::string();
}

std::string Core::page_icon(const uuids::uuid &page) const
{
    const auto location = mProfiles->locate_page(page);
    return location ? location.page->Icon : std::string();
}

bool Core::page_exists(const uuids::uuid &page) const
{
    return static_cast<bool>(mProfiles->locate_page(page));
}

std::string Core::page_path(const uuids::uuid &page) const
{
    const auto location = mProfiles->locate_page(page);
    return location ? location.page->folder.string() : std::string();
}

uuids::uuid Core::resolve_page(const uuids::uuid &page) const
{
    const auto location = mProfiles->locate_page(page);
    if (!location)
        return {};
    const auto parent = location.page->parent;
    const auto &pages = location.umbrella->Pages;
    if (!pages.Default.is_nil() && pages.Default == parent)
        return current_page(location.umbrella->UUID);
    return parent;
}

uuids::uuid Core::default_page(const uuids::uuid &umbrella) const
{
    const auto *record = mProfiles->find_umbrella_record(umbrella);
    return record ? record->Pages.Default : uuids::uuid{};
}

uuids::uuid Core::current_page(const uuids::uuid &umbrella) const
{
    const auto *record = mProfiles->find_umbrella_record(umbrella);
    return record ? record->Pages.Current : uuids::uuid{};
}

bool Core::is_page_read_only(const uuids::uuid &page) const
{
    const auto location = mProfiles->locate_page(page);
    return location && location.umbrella->ReadOnly.value_or(false);
}

std::string Core::umbrella_app_identifier(const uuids::uuid &umbrella) const
{
    const auto *record = mProfiles->find_umbrella_record(umbrella);
    return record ? record->AppIdentifier.value_or(std::string()) : std::string();
}

std::string Core::umbrella_background(const uuids::uuid &umbrella, int kind) const
{
    const auto *record = mProfiles->find_umbrella_record(umbrella);
    if (!record)
        return {};
    const auto it = record->Backgrounds.find(Controller(kind));
    return it == record->Backgrounds.end() ? std::string() : it->second;
}

std::string Core::page_controller_background(const uuids::uuid &page, int kind) const
{
    const auto location = mProfiles->locate_page(page);
    if (!location)
        return {};
    const auto it = location.page->Controllers.find(Controller(kind));
    return it == location.page->Controllers.end() ? std::string() : it->second.Background;
}

int Core::page_action_count(const uuids::uuid &page) const
{
    const auto location = mProfiles->locate_page(page);
    if (!location)
        return 0;
    std::size_t count = 0;
    for (const auto &[kind, controller] : location.page->Controllers)
        count += controller.Actions.size();
    return static_cast<int>(count);
}

int Core::page_count(const uuids::uuid &umbrella) const
{
    const auto *record = mProfiles->find_umbrella_record(umbrella);
    return record ? static_cast<int>(record->Pages.Pages.size()) : -1;
}

int Core::page_index(const uuids::uuid &umbrella, const uuids::uuid &page) const
{
    const auto *record = mProfiles->find_umbrella_record(umbrella);
    return record ? position_in(record->Pages.Pages, page) : -1;
}

int Core::current_page_index(const uuids::uuid &umbrella) const
{
    const auto *record = mProfiles->find_umbrella_record(umbrella);
    return record ? position_in(record->Pages.Pages, record->Pages.Current) : -1;
}

std::vector<uuids::uuid> Core::ordered_pages(const uuids::uuid &umbrella) const
{
    const auto *record = mProfiles->find_umbrella_record(umbrella);
    return record ? record->Pages.Pages : std::vector<uuids::uuid>{};
}

uuids::uuid Core::default_page_of(const uuids::uuid &page) const
{
    const auto location = mProfiles->locate_page(page);
    return location ? location.umbrella->Pages.Default : uuids::uuid{};
}

bool Core::is_on_default_page(const std::string &device_id) const
{
    const auto *device = device_entry(device_id);
    const auto shown = device ? vmcalls::displayed_location(*device) : viewmodels::DisplayedLocation{};
    // A profile that is not found has no default page, so an empty location counts as on it.
    return default_page(shown.umbrella) == shown.page;
}

void Core::for_each_profile_in_umbrella(const uuids::uuid &umbrella, const page_visitor_t &visitor) const
{
    if (!visitor)
        return;
    const auto *record = mProfiles->find_umbrella_record(umbrella);
    if (!record)
        return;
    for (const auto &id : record->Pages.Pages) {
        const auto it = record->Pages.profiles.find(id);
        if (it == record->Pages.profiles.end())
            continue;
        visitor(id, uuids::uuid{});
        visit_folders(it->second, visitor);
    }
}

std::vector<uuids::uuid> Core::umbrellas_installed_by_plugin(const std::string &plugin_uuid, bool read_only) const
{
    return mProfiles->find_umbrellas(
        [&](const dom::Umbrella &u) {
            return u.InstalledByPluginUUID == plugin_uuid && u.ReadOnly.has_value() && *u.ReadOnly == read_only;
        },
        {});
}

uuids::uuid Core::find_umbrella_from_plugin(const std::string &plugin_uuid, const std::string &preconfigured_name,
                                            const std::string &device_id) const
{
    return profiles::find_umbrella(
        *mProfiles,
        [&](const dom::Umbrella &u) {
            return u.InstalledByPluginUUID == plugin_uuid && u.PreconfiguredName == preconfigured_name;
        },
        device_id);
}

std::vector<profiles::RequiredPlugin> Core::missing_plugins(const uuids::uuid &umbrella) const
{
    profiles::Storage::action_query_t query;
    query.umbrella = umbrella;
    query.into_folders = true;
    query.into_containers = true;
    return without_satisfied(profiles::collect_required_plugins(*mProfiles, query), *mPlugins);
}

std::vector<profiles::RequiredPlugin> Core::missing_plugins_for_stash(const profiles::Stash &stash) const
{
    return without_satisfied(profiles::collect_required_plugins_for_stash(stash), *mPlugins);
}

bool Core::switch_to_profile(const std::string &device_id, const uuids::uuid &page, int argument)
{
    if (!device_entry(device_id) || !mProfiles->locate_page(page, device_id))
        return false;
    QMetaObject::invokeMethod(
        this, [this, device_id, page, argument] { run_queued_switch(device_id, page, argument); },
        Qt::QueuedConnection);
    return true;
}

void Core::run_queued_switch(const std::string &device_id, const uuids::uuid &page, int argument)
{
    // The device may have gone while the call waited.
    if (auto *device = device_entry(device_id))
        (void)vmcalls::switch_to_profile(*device, page, argument);
}

bool Core::switch_to_application_profile(const std::string &app_identifier)
{
    if (!smart_profiles_enabled)
        return false;
    constexpr int smart_switch = 0x4000;
    for (const auto &[id, device] : mDevices) {
        if (!device || vmcalls::in_temporary_profile(*device))
            continue;
        auto profile = vmcalls::find_profile_for_application(*device, app_identifier);
        if (profile.is_nil())
            profile = vmcalls::find_profile_for_application(*device, "*");
        if (profile.is_nil())
            continue;
        if (profile != vmcalls::displayed_location(*device).umbrella)
            (void)vmcalls::switch_to_profile(*device, profile, smart_switch);
    }
    return true;
}

} // namespace tcv
