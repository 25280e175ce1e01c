#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "core/model/dom/action_tree.h"
#include "core/base/logging/logging.h"
#include "core/model/profiles/clone.h"
#include "core/model/profiles/model_info.h"
#include "core/model/profiles/naming.h"
#include "core/model/profiles/profile_folders.h"
#include "core/model/profiles/storage.h"
#include "core/model/profiles/store_log.h"
#include "core/base/util/path_checks.h"

namespace fs = std::filesystem;

namespace tcv::profiles {
namespace {

using namespace store_log;

// Every copy taken from a template gets fresh page uuids and action ids.
const tcv::options_t fresh_uuids(2);

[[noreturn]] void fail(const char *reason)
{
    throw std::runtime_error(reason);
}

tcv::dom::Umbrella make_umbrella_record(const tcv::dom::Device &device, const fs::path &root, bool default_name)
{
    std::vector<std::string> names;
    names.reserve(device.umbrellas.size());
    for (const auto &[uuid, umbrella] : device.umbrellas)
        names.push_back(umbrella.Name);

    tcv::dom::Umbrella record;
    record.UUID = uuids::random_uuid();
    record.Name = make_new_umbrella_name(names, default_name);
    record.Device.Model = device.model;
    record.Device.UUID = device.id;
    record.folder = root / (uuids::to_upper_string(record.UUID) + profile_folder_extension);
    return record;
}

// Only a folder this call created may be removed again, and only inside the root folder.
void remove_half_made_folder(const fs::path &folder, const fs::path &root)
{
    if (!tcv::is_inside_for_removal(folder, root))
        return;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace

bool Storage::create_new_empty_device(const std::string &device_id, const std::string &model)
{
    if (device_id.empty() || model.empty()) {
        warn(__PRETTY_FUNCTION__, "invalid device identification, d:%s m:%s", device_id.c_str(), model.c_str());
        return false;
    }
    if (device_map.contains(device_id)) {
        warn(__PRETTY_FUNCTION__, "%s already exists", device_id.c_str());
        return false;
    }
    auto record = make_device_record(model);
    record.id = device_id;
    device_map.emplace(device_id, std::move(record));
    return true;
}

uuids::uuid Storage::create_new_device(const std::string &device_id, const std::string &model)
{
    if (!create_new_empty_device(device_id, model))
        return {};
    const uuids::uuid umbrella = create_new_umbrella(device_id, true);
    if (umbrella.is_nil())
        warn(__PRETTY_FUNCTION__, "Failed to create init profile for device %s", device_id.c_str());
    return umbrella;
}

uuids::uuid Storage::create_new_umbrella(const std::string &device_id, bool default_name)
{
    const auto device = device_map.find(device_id);
    if (device == device_map.end())
        return {};

    auto record = make_umbrella_record(device->second, root_folder, default_name);
    const uuids::uuid uuid = record.UUID;
    const fs::path folder = record.folder;
    const std::string model = record.Device.Model;
    device->second.umbrellas.emplace(uuid, std::move(record));

    bool folder_made = false;
    try {
        // Without a root folder the profile would land in the working directory.
        if (root_folder.empty())
            fail("no profiles folder");
        folder_made = fs::create_directory(folder);
        if (!folder_made)
            fail("profile folder already exists");
        if (create_new_page(uuid, std::numeric_limits<std::size_t>::max()).is_nil())
            fail("couldn't create first page");
        if ((tcv::hw::model_info(model).flags & tcv::hw::model_flag::Pages) != 0
            && create_new_default_page(device_id, uuid).is_nil())
            fail("couldn't create default actions page");
        return uuid;
    } catch (const std::exception &e) {
        warn(__PRETTY_FUNCTION__, "Failed to create new umbrella: %s", e.what());
        // The device record may have been replaced meanwhile; look it up again.
        if (const auto again = device_map.find(device_id); again != device_map.end())
            again->second.umbrellas.erase(uuid);
        if (folder_made)
            remove_half_made_folder(folder, root_folder);
        return {};
    }
}

uuids::uuid Storage::create_new_page(const uuids::uuid &umbrella, std::size_t position)
{
    const auto *record = find_umbrella_record(umbrella);
    if (!record) {
        logging::log(logging::default_level(), module_name, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "Failed to find umbrella '{}'", text(umbrella));
        return {};
    }
    const auto device = device_map.find(record->Device.UUID);
    if (device == device_map.end())
        return {};

    uuids::uuid page;
    if (!restore_page(device->second.page_template, umbrella, position, page, fresh_uuids, {})) {
        warn(__PRETTY_FUNCTION__, "Failed to create new page in umbrella %s", text(umbrella).c_str());
        return {};
    }
    return page;
}

uuids::uuid Storage::create_new_default_page(const std::string &device_id, const uuids::uuid &umbrella)
{
    const auto device = device_map.find(device_id);
    if (device == device_map.end())
        return {};

    uuids::uuid page;
    if (!restore_default_page(device->second.page_template, umbrella, page, fresh_uuids, {})) {
        warn(__PRETTY_FUNCTION__, "%s", "Failed to create default page");
        return {};
    }
    return page;
}

bool Storage::create_new_action(const tcv::Address &address, const std::string &type_id,
                                std::optional<tcv::dom::Action> prepared)
{
    const std::string where = tcv::to_string(address);
    if (tcv::is_folder_action_id(type_id)) {
        if (prepared)
            warn(__PRETTY_FUNCTION__, "Prepared action ignored for folder type at (%s)", where.c_str());
        return !create_new_folder(address).is_nil();
    }

    if (prepared && prepared->UUID != type_id) {
        warn(__PRETTY_FUNCTION__, "Prepared action type '%s' does not match requested '%s'; using defaults",
             prepared->UUID.c_str(), type_id.c_str());
        prepared.reset();
    }
    if (prepared)
        clone::regenerate_action_uuids(*prepared);

    // A negative position would be written into the page as a place no controller has.
    if (address.coordinates.column < 0 || address.coordinates.row < 0) {
        warn(__PRETTY_FUNCTION__, "Failed to insert new action at (%s): invalid position", where.c_str());
        return false;
    }

    return update_controller_value(address.page, address.controller, [&](tcv::dom::Controller &controller) {
        if (controller.Actions.contains(address.coordinates)) {
            warn(__PRETTY_FUNCTION__, "Failed to insert new action at (%s): Action already exists", where.c_str());
            return false;
        }
        controller.Actions.emplace(address.coordinates,
                                   prepared ? std::move(*prepared) : make_default_action(type_id));
        return true;
    });
}

uuids::uuid Storage::create_new_folder(const tcv::Address &address)
{
    const auto device = device_map.find(address.device_id);
    if (device == device_map.end())
        return {};

    const std::string where = tcv::to_string(address);
    uuids::uuid child;
    if (!restore_action(address, device->second.folder_template, child, fresh_uuids, {})) {
        warn(__PRETTY_FUNCTION__, "Restore new folder stash failed at %s", where.c_str());
        return {};
    }
    if (child.is_nil()) {
        warn(__PRETTY_FUNCTION__, "Restore address produced invalid folder uuid at %s", where.c_str());
        return {};
    }
    return child;
}

} // namespace tcv::profiles
