// The profile stages of a bundle import: unpacking and loading the staging store, fitting it to the
// target, making room on the live device and handing the profile folders to the live store.

#include <stdexcept>
#include <system_error>

#include "core/model/dom/bundle_reader.h"
#include "core/base/logging/logging.h"
#include "core/model/packaging/importer.h"
#include "core/model/profiles/collectors.h"
#include "core/model/profiles/filter.h"
#include "core/model/profiles/model_info.h"
#include "core/model/profiles/naming.h"
#include "core/model/profiles/storage.h"
#include "core/base/util/path_checks.h"
#include "core/base/util/safe_files.h"

namespace fs = std::filesystem;

namespace tcv::packaging {
namespace {

constexpr const char module_name[] = "packaging";

[[noreturn]] void fail(const char *text)
{
    throw std::runtime_error(text);
}

// Whether devices of the model keep several profiles side by side (otherwise one at a time).
bool keeps_several_profiles(const std::string &model)
{
    return (tcv::hw::model_info(model).flags & tcv::hw::model_flag::Profiles) != 0;
}

} // namespace

void Importer::unpack_bundle(const std::shared_ptr<StagedData> &staged, std::stop_token stop)
{
    bundle_reader reader(staged->bundle);
    std::vector<uuids::uuid> wanted; // empty: every profile
    if (!keeps_several_profiles(staged->device_model)) {
        const auto listed = reader.load_profiles();
        if (listed.empty())
            fail("loading: no valid content found");
        wanted.push_back(listed.front().uuid);
    }
    if (!reader.unpack_profiles(staged->folder, wanted, std::move(stop)))
        fail("loading: failed to unzip profiles");
}

void Importer::load_staged_profiles(const std::shared_ptr<StagedData> &staged)
{
    auto &store = *staged->storage;
    if (!store.set_profiles_folder(staged->folder / profiles_folder_name))
        fail("loading: failed to setup staging import");
    if (!store.load_all())
        fail("loading: failed to preload profiles");
}

void Importer::transform_for_target(const std::shared_ptr<StagedData> &staged)
{
    auto &store = *staged->storage;
    if (store.device_map.size() != 1)
        fail("preparation: content corrupted");
    const std::string source_id = store.device_map.begin()->first;

    const auto filter = tcv::profiles::make_composition_filter(
        tcv::profiles::make_device_model_filter(staged->device_model),
        tcv::profiles::make_back_to_parent_fixup_filter(staged->storage));
    if (!store.remap_device(source_id, staged->device_id, staged->device_model, filter))
        fail("preparation: failed to transform profiles for target");
}

void Importer::rename_staged_profiles(const std::shared_ptr<StagedData> &staged, std::vector<std::string> names)
{
    auto &store = *staged->storage;
    const auto device = store.device_map.find(staged->device_id);
    if (device == store.device_map.end())
        return;

    std::vector<uuids::uuid> order;
    for (const auto &[uuid, umbrella] : device->second.umbrellas)
        order.push_back(uuid);
    for (const auto &uuid : order) {
        store.update_umbrella_value(uuid, [&names](tcv::dom::Umbrella &umbrella) {
            std::string name = tcv::profiles::make_copy_name(names, umbrella.Name);
            names.push_back(name);
            if (name == umbrella.Name)
                return false;
            umbrella.Name = std::move(name);
            return true;
        });
    }
}

void Importer::delete_all_profiles(const std::string &device_id)
{
    const auto device = profiles->device_map.find(device_id);
    if (device == profiles->device_map.end())
        return;

    std::vector<uuids::uuid> existing;
    for (const auto &[uuid, umbrella] : device->second.umbrellas)
        existing.push_back(uuid);
    for (const auto &uuid : existing) {
        if (!profiles->delete_umbrella(uuid))
            logging::log(1, module_name, __PRETTY_FUNCTION__, logging::msg_type::text,
                         "integration: failed to remove {} for {}", uuids::to_string(uuid), device_id);
    }
}

void Importer::add_profiles(const std::shared_ptr<StagedData> &staged, ProfileResult &result)
{
    auto &store = *staged->storage;
    std::vector<fs::path> folders;
    if (const auto device = store.device_map.find(staged->device_id); device != store.device_map.end()) {
        for (const auto &[uuid, umbrella] : device->second.umbrellas)
            result.push_back(uuid);
        for (const auto &uuid : result) {
            if (const auto *umbrella = store.find_umbrella_record(uuid))
                folders.push_back(umbrella->folder);
            else
                logging::log(1, module_name, __PRETTY_FUNCTION__, logging::msg_type::text,
                             "integration: internal lookup error");
        }
    }
    // The staging store must not refer to folders that now belong to the live store.
    store.unload_all();

    const fs::path &live_root = profiles->root_folder;
    for (const auto &folder : folders) {
        const fs::path destination = live_root / folder.filename();
        std::error_code ec;
        // Never outside the live profiles folder (it may not be set up yet), and never into a
        // folder that is already there, which a copying move would merge into.
        const bool free_place = !live_root.empty() && tcv::is_strictly_inside(destination, live_root) &&
                                fs::symlink_status(destination, ec).type() == fs::file_type::not_found;
        if (!free_place || !tcv::rename_path(folder, destination, ec)) {
            logging::log(1, module_name, __PRETTY_FUNCTION__, logging::msg_type::text,
                         "integration: failed to move {}", folder.filename().string());
            continue;
        }
        profiles->load_and_attach(destination);
    }
}

void Importer::make_room(const std::shared_ptr<StagedData> &staged, bool replace)
{
    if (!replace && keeps_several_profiles(staged->device_model))
        rename_staged_profiles(staged, tcv::profiles::profile_names_for_device(*profiles, staged->device_id));
    else
        delete_all_profiles(staged->device_id);
}

} // namespace tcv::packaging
