#include "core/model/packaging/exporter.h"

#include <fstream>
#include <set>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "core/model/dom/backup_archive.h"
#include "core/model/dom/backup_zip.h"
#include "core/base/logging/logging.h"
#include "core/model/packaging/export_temp_folder.h"
#include "core/model/packaging/formats.h"
#include "core/model/packaging/packaging_log.h"
#include "core/model/profiles/storage.h"
#include "core/model/resources/resources.h"
#include "core/base/util/application_information.h"

namespace fs = std::filesystem;

namespace tcv::packaging {
namespace {

// What the staged actions need besides the profile folders.
struct Requirements {
    std::unordered_set<uuids::uuid> resources;
    std::set<std::string> plugins;
};

const dom::Umbrella *find_device_umbrella(const profiles::Storage &store, const std::string &device_id,
                                          const uuids::uuid &uuid)
{
    for (const auto *device : store.devices(device_id))
        if (const auto it = device->umbrellas.find(uuid); it != device->umbrellas.end())
            return &it->second;
    return nullptr;
}

// The list without repeats, in its order: a profile listed twice goes into the bundle once.
std::vector<uuids::uuid> distinct(const std::vector<uuids::uuid> &uuids)
{
    std::vector<uuids::uuid> result;
    std::unordered_set<uuids::uuid> seen;
    for (const auto &uuid : uuids)
        if (seen.insert(uuid).second)
            result.push_back(uuid);
    return result;
}

fs::path folder_name(const fs::path &folder)
{
    const fs::path normal = folder.lexically_normal();
    return normal.has_filename() ? normal.filename() : normal.parent_path().filename();
}

// Links are copied as links (and left out of the archive), never followed out of the folder.
void copy_profile_folders(const profiles::Storage &source, const std::string &device_id,
                          const std::vector<uuids::uuid> &umbrellas, const fs::path &staging_folder)
{
    for (const auto &uuid : umbrellas) {
        const dom::Umbrella *umbrella = find_device_umbrella(source, device_id, uuid);
        if (!umbrella)
            fail("Profiles: umbrella not found");
        fs::copy(umbrella->folder, staging_folder / folder_name(umbrella->folder),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
}

void load_staging(profiles::Storage &staging, const std::vector<uuids::uuid> &umbrellas)
{
    if (!staging.load_all())
        fail("Profiles: loading staging data failed");
    for (const auto &uuid : umbrellas)
        if (!find_device_umbrella(staging, {}, uuid))
            fail("Profiles: loading staging data failed");
}

Requirements collect_requirements(const profiles::Storage &staging, const std::string &device_id)
{
    Requirements needed;
    profiles::Storage::action_query_t query;
    query.device_id = device_id;
    query.into_folders = true;
    query.into_containers = true;
    staging.visit_actions(query, [&needed](const Address &, const dom::Action &action) {
        for (const auto &[name, id] : action.Resources)
            if (!id.is_nil())
                needed.resources.insert(id);
        if (action.Plugin && !action.Plugin->UUID.empty())
            needed.plugins.insert(action.Plugin->UUID);
    });
    return needed;
}

// A resource that cannot be found or copied is left out of the bundle; the export goes on.
void copy_resources(const resources::Resources &source, resources::Resources &staging,
                    const std::unordered_set<uuids::uuid> &ids)
{
    for (const auto &id : ids) {
        const fs::path file = source.find(id);
        if (file.empty()) {
            logging::log(1, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                         "Resources: required resource not found {}", uuids::to_string(id));
            continue;
        }
        if (!staging.add_file(id, file))
            logging::log(1, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                         "Resources: cloning error {}", uuids::to_string(id));
    }
}

PackageInfo make_package_info(const profiles::Storage &staging, const nlohmann::json &device_settings,
                              const std::set<std::string> &plugins)
{
    PackageInfo info;
    info.format_version = current_format_version;
    info.app_version = OVQTApplicationInformation::GetVersion();
    info.os_type = written_os_type;
    info.os_version = OVQTApplicationInformation::GetOSVersion();
    if (const auto records = staging.devices({}); !records.empty())
        info.device_model = records.front()->model;
    info.device_settings = device_settings;
    info.required_plugins.assign(plugins.begin(), plugins.end());
    return info;
}

void patch_manifests(profiles::Storage &staging, const std::vector<uuids::uuid> &umbrellas)
{
    device_id_map device_ids;
    for (const auto &uuid : umbrellas) {
        const bool patched = staging.update_umbrella_value(uuid, [&device_ids](dom::Umbrella &umbrella) {
            patch_umbrella_for_bundle(umbrella, device_ids);
            return true;
        });
        if (!patched)
            fail("JSON: failed patching umbrella for export");
    }
}

void pack_into(const profiles::Storage &source, const resources::Resources &source_resources,
               const std::string &device_id, const nlohmann::json &device_settings,
               const std::vector<uuids::uuid> &umbrellas, const fs::path &target)
{
    if (umbrellas.empty())
        fail("Profiles: no profile to export");

    // Declared first so that it goes last, after the stores that work inside it.
    const ExportTempFolder temp;
    const fs::path bundle = temp.path() / "Bundle";
    profiles::Storage staging(source.action_factory, source.origin_resolver);
    // Only what lies inside the copied profile folders goes into the bundle: an image reference
    // elsewhere (a manifest from a restored backup or edited by hand may name any readable file of
    // the user) is dropped when the copy is read, and never copied by a conversion.
    staging.confine_images_to_root = true;
    if (!staging.set_profiles_folder(bundle / profiles_folder_name))
        fail("Profiles: staging setup failed");
    resources::Resources staging_resources;
    staging_resources.set_path(bundle / resources_folder_name);

    copy_profile_folders(source, device_id, umbrellas, staging.root_folder);
    load_staging(staging, umbrellas);

    const Requirements needed = collect_requirements(staging, device_id);
    copy_resources(source_resources, staging_resources, needed.resources);

    const PackageInfo info = make_package_info(staging, device_settings, needed.plugins);
    if (!Exporter::write_package_json(bundle / package_file_name, info))
        fail("JSON: failed writing export description");

    patch_manifests(staging, umbrellas);

    const fs::path archive = temp.path() / "archive.zip";
    if (const auto error = write_archive(bundle, archive))
        fail("ZIP: " + *error);
    move_archive_into_place(archive, target);
}

} // namespace

Exporter::Exporter(std::shared_ptr<profiles::Storage> profiles, std::shared_ptr<resources::Resources> resources,
                   QObject *parent)
    : QObject(parent), m_profiles(std::move(profiles)), m_resources(std::move(resources))
{
}

Exporter::~Exporter() = default;

bool Exporter::pack(const profiles::Storage &profiles, const resources::Resources &resources,
                    const std::string &device_id, const nlohmann::json &device_settings,
                    const std::vector<uuids::uuid> &umbrellas, const fs::path &target)
{
    try {
        pack_into(profiles, resources, device_id, device_settings, distinct(umbrellas), target);
        return true;
    } catch (const std::exception &e) {
        logging::log(0, log_module, __PRETTY_FUNCTION__, logging::msg_type::text, "{}", e.what());
        return false;
    }
}

bool Exporter::write_package_json(const fs::path &file, const PackageInfo &info)
{
    try {
        // Serialised before the file is opened, so a description that cannot be written as JSON
        // leaves the file as it was.
        const std::string text = package_info_text(info);
        std::ofstream out;
        out.exceptions(std::ios::failbit | std::ios::badbit);
        out.open(file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        return true;
    } catch (const std::exception &e) {
        logging::log(1, log_module, __PRETTY_FUNCTION__, logging::msg_type::text, "{}", e.what());
        return false;
    }
}

bool backup_profiles(const Exporter &exporter, const fs::path &target)
{
    if (!exporter.profiles() || !exporter.resources()) {
        logging::log(0, "Backup", __PRETTY_FUNCTION__, logging::msg_type::text,
                     "Backup error: {}", "the exporter has no profile or resource store");
        return false;
    }
    return create_backup(exporter.profiles()->root_folder, exporter.resources()->path(), target);
}

} // namespace tcv::packaging
