#include "core/model/packaging/restore.h"

#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "core/model/dom/backup_zip.h"
#include "core/base/logging/logging.h"
#include "core/model/packaging/importer.h"
#include "core/model/packaging/packaging_log.h"
#include "core/model/profiles/profile_folders.h"
#include "core/model/profiles/storage.h"
#include "core/model/resources/resources.h"
#include "core/base/util/safe_files.h"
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

} // namespace

FolderSwapJournal::~FolderSwapJournal()
{
    undo();
}

void FolderSwapJournal::record(FolderSwap swap)
{
    m_swaps.push_back(std::move(swap));
}

void FolderSwapJournal::undo() noexcept
{
    for (const FolderSwap &swap : m_swaps) {
        std::error_code ignored;
        if (!path_present(swap.source))
            tcv::rename_path(swap.target, swap.source, ignored);
        if (!path_present(swap.target))
            tcv::rename_path(swap.backup, swap.target, ignored);
    }
    m_swaps.clear();
}

void swap_in_folder(FolderSwapJournal &journal, const fs::path &source, const fs::path &target)
{
    if (source.empty() || target.empty())
        fail("Folder swap without a source or target folder");
    fs::path backup = target;
    backup += "." + tcv::make_uuid_string();
    journal.record({source, target, backup});

    if (path_present(target))
        tcv::move_path(target, backup);
    try {
        tcv::move_path(source, target);
    } catch (...) {
        // A copy across file systems that broke off leaves part of the source at the target. The
        // source still counts as not moved, so the copy goes and the undo can bring the previous
        // folder back into a free place.
        if (path_present(source)) {
            std::error_code ignored;
            fs::remove_all(target, ignored);
        }
        throw;
    }
}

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

    try {
        FolderSwapJournal journal;
        const fs::path profiles_source = temporary.path() / "Profiles";
        const fs::path resources_source = temporary.path() / "Resources";

        if (!path_present(profiles_source))
            gather_root_profile_folders(temporary.path(), profiles_source);
        else if (!is_folder(profiles_source))
            fail("No valid profile data found");
        // A file in the place of a folder would become the live folder and lose the store.
        if (!path_present(resources_source))
            fs::create_directory(resources_source);
        else if (!is_folder(resources_source))
            fail("No valid resource data found");

        profiles.unload_all();
        swap_in_folder(journal, profiles_source, profiles.root_folder);
        if (!profiles.load_all())
            fail("Failed to load backup data into storage");

        resources.clear();
        swap_in_folder(journal, resources_source, resources.path());
        if (!resources.load())
            fail("Failed to load backup data into storage");

        for (const FolderSwap &swap : journal.swaps()) {
            std::error_code ignored;
            fs::remove_all(swap.backup, ignored);
        }
        journal.commit();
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

} // namespace tcv::packaging

namespace tcv::packaging {

bool Importer::restore_backup(const std::filesystem::path &archive)
{
    return tcv::packaging::restore_backup(*profiles, *resources, archive);
}

} // namespace tcv::packaging
