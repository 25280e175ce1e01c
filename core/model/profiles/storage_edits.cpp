#include "core/model/profiles/storage.h"
#include "core/model/profiles/store_log.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "core/model/dom/profile_folder.h"
#include "core/base/logging/logging.h"
#include "core/base/util/path_checks.h"

namespace fs = std::filesystem;

namespace tcv::profiles {
namespace {

using namespace store_log;

constexpr const char images_folder_name[] = "Images";

const char *controller_text(tcv::Controller kind)
{
    switch (static_cast<std::int32_t>(kind)) {
    case tcv::Controller::Keypad: return "Keypad";
    case tcv::Controller::Encoder: return "Encoder";
    case tcv::Controller::Quil: return "Quil";
    default: return "{Invalid}";
    }
}

// The replaced image is deleted only once the record that named it has been written without it,
// and only when it is a file of the record's own image folder: a reference may name any file.
void delete_replaced_image(const std::string &old_image, const fs::path &owner_folder)
{
    if (old_image.empty() || owner_folder.empty())
        return;
    const fs::path images = owner_folder / images_folder_name;
    if (!tcv::is_inside_for_removal(old_image, images))
        return;
    std::error_code ec;
    fs::remove(old_image, ec);
}

// Puts the copy of the new image (or nothing, for an empty image) into the field and keeps the
// old reference. False, leaving the field alone, when the copy failed.
bool take_new_image(std::string &field, const fs::path &image, const fs::path &copy,
                    std::string &old_image)
{
    if (!image.empty() && copy.empty())
        return false;
    old_image = std::exchange(field, copy.string());
    return true;
}

} // namespace

bool Storage::update_umbrella_value(const uuids::uuid &uuid, const umbrella_callback_t &callback)
{
    auto *umbrella = find_umbrella_record(uuid);
    if (!umbrella) {
        warn(__PRETTY_FUNCTION__, "Failed to find umbrella '%s'", uuids::to_string(uuid).c_str());
        return false;
    }
    if (!callback(*umbrella))
        return false;
    if (!tcv::export_umbrella(*umbrella, {})) {
        error(__PRETTY_FUNCTION__, "Failed to export umbrella '%s'", uuids::to_string(uuid).c_str());
        return false;
    }
    return true;
}

bool Storage::update_profile_value(const uuids::uuid &uuid, const profile_callback_t &callback)
{
    const auto location = locate_page(uuid);
    if (!location) {
        warn(__PRETTY_FUNCTION__, "Failed to find profile '%s'", uuids::to_string(uuid).c_str());
        return false;
    }
    if (!callback(*location.page))
        return false;
    if (!tcv::export_profile(*location.page, {})) {
        error(__PRETTY_FUNCTION__, "Failed to export profile '%s'", uuids::to_string(uuid).c_str());
        return false;
    }
    return true;
}

bool Storage::update_controller_value(const uuids::uuid &page, tcv::Controller kind,
                                      const controller_callback_t &callback)
{
    return update_profile_value(page, [&](tcv::dom::Profile &record) {
        const auto it = record.Controllers.find(kind);
        if (it == record.Controllers.end()) {
            warn(__PRETTY_FUNCTION__, "Failed to find controller '%s' in profile '%s'",
                 controller_text(kind), uuids::to_string(page).c_str());
            return false;
        }
        return callback(it->second);
    });
}

bool Storage::update_action_value(const tcv::Address &address, const action_callback_t &callback)
{
    return update_controller_value(address.page, address.controller, [&](tcv::dom::Controller &controller) {
        const auto it = controller.Actions.find(address.coordinates);
        if (it == controller.Actions.end()) {
            warn(__PRETTY_FUNCTION__, "Failed to find action at '%s'", tcv::to_string(address).c_str());
            return false;
        }
        return callback(it->second);
    });
}

bool Storage::set_umbrella_name(const uuids::uuid &umbrella, const std::string &name)
{
    return update_umbrella_value(umbrella, [&](tcv::dom::Umbrella &record) {
        record.Name = name;
        return true;
    });
}

bool Storage::set_umbrella_smart_profile_process(const uuids::uuid &umbrella, const std::string &process)
{
    return update_umbrella_value(umbrella, [&](tcv::dom::Umbrella &record) {
        if (process.empty())
            record.AppIdentifier.reset();
        else
            record.AppIdentifier = process;
        return true;
    });
}

bool Storage::set_umbrella_plugin_information(const uuids::uuid &umbrella, const std::string &plugin_uuid,
                                              const std::string &preconfigured_name, bool read_only)
{
    return update_umbrella_value(umbrella, [&](tcv::dom::Umbrella &record) {
        record.InstalledByPluginUUID = plugin_uuid;
        record.PreconfiguredName = preconfigured_name;
        record.ReadOnly = read_only;
        return true;
    });
}

bool Storage::set_current_page(const uuids::uuid &umbrella, const uuids::uuid &page)
{
    return update_umbrella_value(umbrella, [&](tcv::dom::Umbrella &record) {
        const auto &pages = record.Pages.Pages;
        if (std::find(pages.begin(), pages.end(), page) == pages.end()) {
            warn(__PRETTY_FUNCTION__, "Page uuid '%s' invalid for this umbrella '%s'",
                 uuids::to_string(page).c_str(), uuids::to_string(umbrella).c_str());
            return false;
        }
        record.Pages.Current = page;
        return true;
    });
}

bool Storage::move_page(const uuids::uuid &umbrella, unsigned long from, unsigned long to)
{
    return update_umbrella_value(umbrella, [&](tcv::dom::Umbrella &record) {
        auto &pages = record.Pages.Pages;
        if (from >= pages.size() || to >= pages.size())
            return false;
        const uuids::uuid moved = pages[from];
        pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(from));
        pages.insert(pages.begin() + static_cast<std::ptrdiff_t>(to), moved);
        return true;
    });
}

bool Storage::set_profile_name(const uuids::uuid &page, const std::string &name)
{
    return update_profile_value(page, [&](tcv::dom::Profile &record) {
        record.Name = name;
        return true;
    });
}

bool Storage::set_controller_background_image0(const uuids::uuid &umbrella, tcv::Controller::Value kind,
                                               const fs::path &image)
{
    std::string old_image;
    fs::path owner_folder;
    const bool written = update_umbrella_value(umbrella, [&](tcv::dom::Umbrella &record) {
        const fs::path copy = store_umbrella_image(umbrella, image);
        if (!image.empty() && copy.empty())
            return false;
        owner_folder = record.folder;
        const tcv::Controller key(kind);
        if (const auto it = record.Backgrounds.find(key); it != record.Backgrounds.end()) {
            old_image = it->second;
            record.Backgrounds.erase(it);
        }
        if (!copy.empty())
            record.Backgrounds[key] = copy.string();
        return true;
    });
    if (written)
        delete_replaced_image(old_image, owner_folder);
    return written;
}

bool Storage::set_profile_icon(const uuids::uuid &page, const fs::path &image)
{
    std::string old_image;
    fs::path owner_folder;
    const bool written = update_profile_value(page, [&](tcv::dom::Profile &record) {
        owner_folder = record.folder;
        return take_new_image(record.Icon, image, store_page_image(page, image), old_image);
    });
    if (written)
        delete_replaced_image(old_image, owner_folder);
    return written;
}

bool Storage::set_controller_background_image(const uuids::uuid &page, tcv::Controller kind,
                                              const fs::path &image)
{
    std::string old_image;
    fs::path owner_folder;
    if (const auto location = locate_page(page))
        owner_folder = location.page->folder;
    const bool written = update_controller_value(page, kind, [&](tcv::dom::Controller &controller) {
        return take_new_image(controller.Background, image, store_page_image(page, image), old_image);
    });
    if (written)
        delete_replaced_image(old_image, owner_folder);
    return written;
}

} // namespace tcv::profiles
