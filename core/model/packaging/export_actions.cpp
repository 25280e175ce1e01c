// The single-action file: the chosen actions are placed on one page of a placeholder device in a
// staging store, which is then packed as a profile bundle of that one profile.

#include <stdexcept>
#include <unordered_map>

#include "core/base/logging/logging.h"
#include "core/model/packaging/export_temp_folder.h"
#include "core/model/packaging/exporter.h"
#include "core/model/packaging/formats.h"
#include "core/model/packaging/packaging_log.h"
#include "core/model/profiles/collectors.h"
#include "core/model/profiles/storage.h"

namespace tcv::packaging {
namespace {

constexpr const char storage_device_id[] = "$storage";

const dom::Umbrella *find_storage_umbrella(const profiles::Storage &staging, const uuids::uuid &uuid)
{
    for (const auto *device : staging.devices(storage_device_id))
        if (const auto it = device->umbrellas.find(uuid); it != device->umbrellas.end())
            return &it->second;
    return nullptr;
}

// Each stash goes to the next free column of row 0 of its controller kind, in the given order; a
// stash that cannot be placed is left out and takes no column. The number placed.
std::size_t place_stashes(profiles::Storage &staging, const uuids::uuid &page,
                          const std::vector<std::shared_ptr<profiles::Stash>> &stashes)
{
    options_t options;
    options.set(readable_output_bit); // the written page manifests carry the page uuid

    Address address;
    address.device_id = storage_device_id;
    address.page = page;
    std::unordered_map<tcv::Controller, Coordinates> next; // starts at column 0, row 0
    std::size_t placed = 0;
    for (const auto &stash : stashes) {
        const tcv::Controller kind = stash->source_address.controller;
        address.controller = kind;
        address.coordinates = next[kind];
        uuids::uuid restored_page;
        if (!staging.restore_action(address, stash, restored_page, options, {})) {
            logging::log(1, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                         "Action left out of the export: {}", tcv::to_string(stash->source_address));
            continue;
        }
        ++next[kind].column;
        ++placed;
    }
    return placed;
}

// Copies of the stashes that take images only from inside the store's folder: the clone that
// places them skips, and logs, every image elsewhere. The copies are plain records that own no
// folder, so letting them go removes nothing.
std::vector<std::shared_ptr<profiles::Stash>> confine_images(const std::vector<std::shared_ptr<profiles::Stash>> &stashes,
                                                             const std::filesystem::path &root)
{
    std::vector<std::shared_ptr<profiles::Stash>> confined;
    confined.reserve(stashes.size());
    for (const auto &stash : stashes) {
        auto copy = std::make_shared<profiles::Stash>(*stash);
        copy->images_folder = root;
        confined.push_back(std::move(copy));
    }
    return confined;
}

} // namespace

bool Exporter::pack_actions(const std::vector<Address> &addresses, const std::filesystem::path &target)
{
    try {
        const auto stashes = confine_images(profiles::store_actions(*m_profiles, addresses, false),
                                            m_profiles->root_folder);
        if (stashes.empty())
            fail("unexpected stash preparation error");

        // Declared first so that it goes last, after the store that works inside it.
        const ExportTempFolder temp;
        profiles::Storage staging(m_profiles->action_factory, m_profiles->origin_resolver);
        if (!staging.set_profiles_folder(temp.path()))
            fail("internal storage setup error");

        const uuids::uuid umbrella =
            staging.create_new_device(storage_device_id, std::string(action_file_device_model));
        if (umbrella.is_nil())
            fail("internal storage error");
        const dom::Umbrella *record = find_storage_umbrella(staging, umbrella);
        if (!record)
            fail("internal storage lookup error");

        // A file without any of the chosen actions would look like a successful export.
        if (place_stashes(staging, record->Pages.Current, stashes) == 0)
            fail("no action could be placed for export");

        return pack(staging, *m_resources, storage_device_id, nullptr, {umbrella}, target);
    } catch (const std::exception &e) {
        logging::log(0, log_module, __PRETTY_FUNCTION__, logging::msg_type::text, "{}", e.what());
        return false;
    }
}

} // namespace tcv::packaging
