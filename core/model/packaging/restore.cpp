#include "core/model/packaging/restore.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/model/dom/backup_zip.h"
#include "core/model/dom/manifest_files.h"
#include "core/model/dom/profile_folder.h"
#include "core/base/logging/logging.h"
#include "core/model/packaging/importer.h"
#include "core/model/packaging/packaging_log.h"
#include "core/model/profiles/profile_folders.h"
#include "core/model/profiles/storage.h"
#include "core/model/resources/resources.h"
#include "core/model/resources/resources_manifest.h"
#include "core/base/util/temp_paths.h"

namespace fs = std::filesystem;

namespace tcv::packaging {
namespace {

bool path_present(const fs::path &path)
{
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

bool is_folder(const fs::path &path)
{
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec));
}

// Removes the folder with everything in it when the scope ends, unless that already happened.
class TemporaryFolder {
public:
    explicit TemporaryFolder(fs::path folder) : m_folder(std::move(folder)) {}
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;
    ~TemporaryFolder() { remove(); }

    const fs::path &path() const { return m_folder; }

    void remove() noexcept
    {
        if (m_folder.empty())
            return;
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
        m_folder.clear();
    }

private:
    fs::path m_folder;
};

// An archive of the older layout keeps its profile folders at the root: they are gathered into
// the profiles folder so both layouts restore alike.
void gather_root_profile_folders(const fs::path &root, const fs::path &profiles)
{
    const std::vector<fs::path> folders = tcv::profiles::list_profile_folders(root);
    if (folders.empty())
        fail("No valid profile data found");
    fs::create_directory(profiles);
    for (const fs::path &folder : folders)
        fs::rename(folder, profiles / folder.filename());
}

std::size_t count_profiles(const tcv::profiles::Storage &store)
{
    std::size_t count = 0;
    for (const auto *device : store.devices({}))
        count += device->umbrellas.size();
    return count;
}

// Writes the profile's manifests as they were read, so that what reading dropped is gone on disk.
void write_back(const tcv::dom::Umbrella &umbrella)
{
    bool written = true;
    for (const auto &[uuid, page] : umbrella.Pages.profiles)
        tcv::profiles::visit_profile_tree(
            page, [&written](const tcv::dom::Profile &each) { written = tcv::export_profile(each, {}) && written; });
    if (!written || !tcv::export_umbrella(umbrella, {}))
        fail("Failed to prepare backup data");
}

// Every profile of the unpacked backup must load, read as content from elsewhere: image references
// that leave their folders are dropped, and the manifests are written without them. The number of
// profiles.
std::size_t check_staged_profiles(const tcv::profiles::Storage &live, const fs::path &folder)
{
    const std::size_t listed = tcv::profiles::list_profile_folders(folder).size();
    tcv::profiles::Storage staging(live.action_factory, live.origin_resolver);
    staging.confine_images_to_root = true;
    if (!staging.set_profiles_folder(folder) || !staging.load_all() || count_profiles(staging) != listed)
        fail("Backup profiles failed to load");
    for (const auto *device : staging.devices({}))
        for (const auto &[uuid, umbrella] : device->umbrellas)
            write_back(umbrella);
    return listed;
}

// The resources manifest of the backup must read, and keeps only entries inside the backup's own
// resources folder.
void check_staged_resources(const fs::path &folder)
{
    {
        tcv::resources::Resources staging(tcv::resources::Resources::Origin::foreign);
        staging.set_path(folder);
        if (!staging.load())
            fail("Failed to load backup data into storage");
    }
    const fs::path manifest = folder / manifest_file_name;
    tcv::resources::entries_t entries = tcv::resources::entries_from_manifest(tcv::dom::read_json_file(manifest));
    const auto dropped = std::erase_if(entries, [&folder](const auto &entry) {
        if (tcv::resources::is_contained_entry(folder, entry.second))
            return false;
        logging::log(1, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "Ignore resource '{}' outside of the backup", entry.second.string());
        return true;
    });
    if (dropped > 0)
        tcv::dom::write_json_file(tcv::resources::manifest_from_entries(entries), manifest, 2);
}

// Empties both stores and loads them again from their own folders.
void reload_stores(tcv::profiles::Storage &profiles, tcv::resources::Resources &resources)
{
    profiles.unload_all();
    if (!profiles.load_all())
        logging::log(0, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "failed to reload the profiles from {}", profiles.root_folder.string());
    resources.clear();
    try {
        if (!resources.load())
            logging::log(0, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                         "failed to reload the resources from {}", resources.path().string());
    } catch (const std::exception &e) {
        logging::log(0, log_module, __PRETTY_FUNCTION__, logging::msg_type::text, "{}", e.what());
    }
}

// Lays the unpacked archive out as a "Profiles" and a "Resources" folder and checks both in full.
// The number of profiles the backup holds.
std::size_t prepare_staged_backup(const tcv::profiles::Storage &live, const fs::path &profiles_source,
                                  const fs::path &resources_source)
{
    if (!path_present(profiles_source))
        gather_root_profile_folders(profiles_source.parent_path(), profiles_source);
    else if (!is_folder(profiles_source))
        fail("No valid profile data found");
    // A file in the place of a folder would become the live folder and lose the store.
    if (!path_present(resources_source))
        fs::create_directory(resources_source);
    else if (!is_folder(resources_source))
        fail("No valid resource data found");
    const std::size_t profiles = check_staged_profiles(live, profiles_source);
    check_staged_resources(resources_source);
    return profiles;
}

void swap_in_stores(tcv::profiles::Storage &profiles, tcv::resources::Resources &resources,
                    const fs::path &staged, std::size_t expected)
{
    if (profiles.root_folder.empty() || resources.path().empty())
        fail("No live profiles or resources folder");
    FolderSwapJournal journal(restore_journal_path(profiles.root_folder));

    profiles.unload_all();
    swap_in_folder(journal, staged / profiles_folder_name, profiles.root_folder);
    // The live store reads the folder again; one that now loads fewer profiles than the backup
    // held would replace the user's profiles with less than they asked for.
    if (!profiles.load_all() || count_profiles(profiles) != expected)
        fail("Failed to load backup data into storage");

    resources.clear();
    swap_in_folder(journal, staged / resources_folder_name, resources.path());
    if (!resources.load())
        fail("Failed to load backup data into storage");

    const std::vector<FolderSwap> swaps = journal.swaps();
    journal.commit();
    for (const FolderSwap &swap : swaps) {
        std::error_code ignored;
        fs::remove_all(swap.backup, ignored);
    }
}

} // namespace

bool restore_backup(tcv::profiles::Storage &profiles, tcv::resources::Resources &resources,
                    const fs::path &archive)
{
    fs::path folder;
    try {
        folder = tcv::make_temp_directory();
    } catch (const std::exception &e) {
        logging::log(0, log_module, __PRETTY_FUNCTION__, logging::msg_type::text, "{}", e.what());
        return false;
    }
    TemporaryFolder temporary(folder);

    if (const auto error = extract_archive(archive, temporary.path())) {
        logging::log(0, log_module, __PRETTY_FUNCTION__, logging::msg_type::text, "ZIP: {}", *error);
        return false;
    }

    std::size_t expected = 0;
    try {
        expected = prepare_staged_backup(profiles, temporary.path() / profiles_folder_name,
                                         temporary.path() / resources_folder_name);
    } catch (const std::exception &e) {
        // Nothing live has been touched yet.
        logging::log(0, log_module, __PRETTY_FUNCTION__, logging::msg_type::text, "{}", e.what());
        return false;
    }

    try {
        swap_in_stores(profiles, resources, temporary.path(), expected);
        logging::log(2, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "restored backup {}", archive.string());
        return true;
    } catch (const std::exception &e) {
        // The journal has been undone on the way here; the stores still hold whatever they read
        // from the new folders.
        temporary.remove();
        logging::log(0, log_module, __PRETTY_FUNCTION__, logging::msg_type::text, "{}", e.what());
        reload_stores(profiles, resources);
        return false;
    }
}

fs::path restore_journal_path(const fs::path &profiles_folder)
{
    fs::path folder = profiles_folder.lexically_normal();
    if (!folder.has_filename() && folder.has_relative_path())
        folder = folder.parent_path();
    return folder.parent_path() / (folder.filename().string() + ".restore-journal");
}

bool recover_interrupted_restore(const fs::path &profiles_folder)
{
    return recover_folder_swaps(restore_journal_path(profiles_folder));
}

} // namespace tcv::packaging

namespace tcv::packaging {

bool Importer::restore_backup(const std::filesystem::path &archive)
{
    return tcv::packaging::restore_backup(*profiles, *resources, archive);
}

} // namespace tcv::packaging
