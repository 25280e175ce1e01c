#include <memory>
#include <system_error>
#include <vector>

#include "core/base/logging/logging.h"
#include "core/model/profiles/clone.h"
#include "core/model/profiles/naming.h"
#include "core/model/profiles/storage.h"
#include "core/model/profiles/store_log.h"
#include "core/base/util/path_checks.h"

namespace fs = std::filesystem;

namespace tcv::profiles {
namespace {

using namespace store_log;

// Fresh uuids for the copied profiles and for every page and action in them.
const tcv::options_t whole_profile_copy(3);
// Fresh uuids for a copied page, its folder pages and all their actions.
const tcv::options_t page_copy(2);

clone::Config whole_profile_config(const Storage &store, const std::string &device_id, const std::string &model,
                                   const filter_cb_t &filter)
{
    clone::Config config;
    config.device_id = device_id;
    config.device_model = model;
    config.options = whole_profile_copy;
    config.filter = filter;
    config.path = store.root_folder;
    config.image_source_folder = store.image_source_folder();
    return config;
}

// Attaches the copies written to disk; false when one of them did not load (its folder stays).
bool load_copies(Storage &store, const std::vector<tcv::dom::Umbrella> &copies, const char *function)
{
    bool loaded = true;
    for (const auto &copy : copies)
        if (store.load_and_attach(copy.folder).is_nil()) {
            error(function, "Failed to load cloned umbrella %s", text(copy.UUID).c_str());
            loaded = false;
        }
    return loaded;
}

} // namespace

uuids::uuid Storage::clone_device(const std::string &source_id, const uuids::uuid &umbrella,
                                  const std::string &new_id, const std::string &new_model, const filter_cb_t &filter)
{
    if (!device_map.contains(source_id)) {
        warn(__PRETTY_FUNCTION__, "Source device not found %s", source_id.c_str());
        return {};
    }
    if (!create_new_empty_device(new_id, new_model))
        return {};

    clone::uuid_map_t uuid_map;
    const auto copies = clone::clone_umbrella_collection_impl(
        device_map.at(source_id).umbrellas, uuid_map, whole_profile_config(*this, new_id, new_model, filter));
    if (!copies) {
        warn(__PRETTY_FUNCTION__, "Cloning of umbrellas failed from %s to new %s", source_id.c_str(), new_id.c_str());
        return {};
    }
    (void)load_copies(*this, *copies, __PRETTY_FUNCTION__);

    // The map also holds page and action ids; only a profile of the source device counts.
    if (!device_map.at(source_id).umbrellas.contains(umbrella))
        return {};
    const auto it = uuid_map.find(umbrella);
    return it == uuid_map.end() ? uuids::uuid() : it->second;
}

bool Storage::remap_device(const std::string &source_id, const std::string &new_id, const std::string &new_model,
                           const filter_cb_t &filter)
{
    if (!device_map.contains(source_id)) {
        warn(__PRETTY_FUNCTION__, "Source device not found %s", source_id.c_str());
        return false;
    }
    clone::uuid_map_t uuid_map;
    const auto copies = clone::clone_umbrella_collection_impl(
        device_map.at(source_id).umbrellas, uuid_map, whole_profile_config(*this, new_id, new_model, filter));
    if (!copies) {
        warn(__PRETTY_FUNCTION__, "Cloning of umbrellas failed from %s to new %s", source_id.c_str(), new_id.c_str());
        return false;
    }
    // The source goes first, so that a new id equal to the source id receives the copies. Either
    // step failing leaves profiles where the caller expects none: the remap failed.
    const bool deleted = delete_device(source_id);
    const bool loaded = load_copies(*this, *copies, __PRETTY_FUNCTION__);
    return deleted && loaded;
}

uuids::uuid Storage::clone_umbrella(const uuids::uuid &source, const std::string &target_id,
                                    const filter_cb_t &filter)
{
    const auto target = device_map.find(target_id);
    if (target == device_map.end()) {
        warn(__PRETTY_FUNCTION__, "Target device not found %s", target_id.c_str());
        return {};
    }
    const auto *umbrella = find_umbrella_record(source);
    if (!umbrella) {
        warn(__PRETTY_FUNCTION__, "Source umbrella not found %s", text(source).c_str());
        return {};
    }

    const auto copy = clone::clone_umbrella(
        *umbrella, whole_profile_config(*this, target->second.id, target->second.model, filter));
    if (!copy) {
        warn(__PRETTY_FUNCTION__, "Re-export cloned umbrella failed for %s", text(source).c_str());
        return {};
    }

    std::vector<std::string> names;
    for (const auto &[uuid, record] : target->second.umbrellas)
        names.push_back(record.Name);
    const std::string name = make_copy_name(names, copy->Name);

    if (load_and_attach(copy->folder).is_nil()) {
        warn(__PRETTY_FUNCTION__, "%s", "Failed to load cloned umbrella");
        // A copy left in the root folder would appear at the next start although this call failed.
        if (!find_umbrella_record(copy->UUID) && tcv::is_inside_for_removal(copy->folder, root_folder)) {
            std::error_code ignored;
            fs::remove_all(copy->folder, ignored);
        }
        return {};
    }
    if (!set_umbrella_name(copy->UUID, name))
        error(__PRETTY_FUNCTION__, "%s", "Failed to update umbrella name with copy name");
    return copy->UUID;
}

uuids::uuid Storage::clone_page(const uuids::uuid &page, const uuids::uuid &target_umbrella, std::size_t position,
                                const filter_cb_t &filter)
{
    const auto source = locate_page(page);
    if (!source) {
        warn(__PRETTY_FUNCTION__, "Failed to find source page to be cloned %s", text(page).c_str());
        return {};
    }
    if (!find_umbrella_record(target_umbrella)) {
        warn(__PRETTY_FUNCTION__, "Failed to find target umbrella %s", text(target_umbrella).c_str());
        return {};
    }

    tcv::Address address;
    address.device_id = source.umbrella->Device.UUID;
    address.page = page;
    // Released at the end of the call, which removes its private image copies.
    const std::shared_ptr<Stash> stash = store_profile(address, true);
    if (!stash) {
        warn(__PRETTY_FUNCTION__, "%s", "Failed to create intermediate page representation");
        return {};
    }

    uuids::uuid copy;
    if (!restore_page(stash, target_umbrella, position, copy, page_copy, filter)) {
        warn(__PRETTY_FUNCTION__, "Failed to restore cloned page in umbrella %s", text(target_umbrella).c_str());
        return {};
    }
    return copy;
}

} // namespace tcv::profiles
