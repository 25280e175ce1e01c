#include <algorithm>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/model/dom/folder_names.h"
#include "core/model/dom/profile_folder.h"
#include "core/base/logging/logging.h"
#include "core/model/profiles/clone.h"
#include "core/model/profiles/integrity.h"
#include "core/model/profiles/model_info.h"
#include "core/model/profiles/profile_folders.h"
#include "core/model/profiles/storage.h"
#include "core/model/profiles/store_log.h"
#include "core/base/util/file_types.h"
#include "core/base/util/safe_files.h"
#include "core/base/util/temp_paths.h"

namespace fs = std::filesystem;

namespace tcv::profiles {
namespace {

using namespace store_log;

[[noreturn]] void fail(const std::string &text)
{
    throw std::runtime_error(text);
}

// Gives the stored profile the default page its model wants; the new page's uuid, nil on failure.
// Made here from the device's page template until the store's own page creation
// (create_new_default_page) is in place; then this becomes a call of it.
uuids::uuid create_missing_default_page(Storage &store, const std::string &device_id,
                                        const uuids::uuid &umbrella);

// Renames the folder to a path where nothing is yet. A move that falls back to copying into an
// existing folder would mix the two, and one that fails half-way leaves a partial copy that
// would later load as a profile: both are prevented, the source stays whole.
bool move_into_free_place(const fs::path &from, const fs::path &to)
{
    std::error_code ec;
    if (fs::symlink_status(to, ec).type() != fs::file_type::not_found)
        return false;
    if (tcv::rename_path(from, to, ec))
        return true;
    std::error_code ignored;
    if (fs::exists(from, ignored))
        fs::remove_all(to, ignored);
    return false;
}

// Writes every manifest of the profile; false when one of them could not be written.
bool write_back(const tcv::dom::Umbrella &umbrella)
{
    bool written = true;
    for (const auto &[uuid, page] : umbrella.Pages.profiles)
        visit_profile_tree(page, [&written](const tcv::dom::Profile &each) {
            written = tcv::export_profile(each, {}) && written;
        });
    return tcv::export_umbrella(umbrella, {}) && written;
}

// Adds the unique ids of the profile's typed actions, folder pages and containers included.
void add_action_unique_ids(const tcv::dom::Umbrella &umbrella, std::unordered_set<uuids::uuid> &ids)
{
    for (const auto &[uuid, page] : umbrella.Pages.profiles)
        for_each_page_action(tcv::Address{}, page, true, true,
                             [&](const tcv::Address &, const tcv::dom::Action &action) {
                                 if (!action.UUID.empty())
                                     ids.insert(action.ActionID);
                             });
}

// The names of the folders in the profile's page folder that a reader of some format takes for a
// page.
std::set<fs::path> page_folder_names(const fs::path &profile_folder)
{
    std::set<fs::path> names;
    std::error_code ec;
    fs::directory_iterator it(profile_folder / pages_folder_name(), ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::path &path = it->path();
        std::error_code type_ec;
        if (it->is_directory(type_ec)
            && (tcv::is_uuid_page_folder(path) || tcv::is_base32_page_folder(path) || tcv::is_uuid_profile_folder(path)))
            names.insert(path.filename());
    }
    return names;
}

// Whether each named page folder is the folder of a page of the profile as read.
bool reads_every_page(const tcv::dom::Umbrella &umbrella, const std::set<fs::path> &names)
{
    std::set<fs::path> read;
    for (const auto &[uuid, page] : umbrella.Pages.profiles)
        visit_profile_tree(page, [&read](const tcv::dom::Profile &each) { read.insert(each.folder.filename()); });
    return std::includes(read.begin(), read.end(), names.begin(), names.end());
}

struct Attached {
    uuids::uuid uuid;        // nil when the folder did not load
    bool every_page = false; // no page folder was left unread or moved aside
};

// Reads, converts, repairs and attaches one profile folder. stored_ids, when given, holds the
// unique ids of the store's typed actions and is kept up to date; otherwise they are collected.
Attached attach_profile_folder(Storage &store, const fs::path &folder, std::unordered_set<uuids::uuid> *stored_ids,
                               const char *function)
{
    logging::log(4, module_name, function, logging::msg_type::text, "Load @ {}", folder.string());
    try {
        // A store of content from outside reads it as such: image references that leave their
        // folder are dropped before anything copies them.
        const auto origin = store.confine_images_to_root ? tcv::dom::ContentOrigin::outside
                                                         : tcv::dom::ContentOrigin::user_store;
        // Listed before the read, which may move orphaned page folders out of the profile.
        const auto pages_on_disk = page_folder_names(folder);
        auto read = tcv::import_umbrella(folder, origin);
        if (!read)
            fail("failed to read profile from disk");
        const bool every_page = reads_every_page(*read, pages_on_disk);
        if (!every_page)
            error(function, "Profile '%s' loaded without some of its page folders", folder.c_str());
        if (store.find_umbrella_record(read->UUID))
            fail("integrity protection (uuid already exists in tree)");

        tcv::dom::Umbrella umbrella = std::move(*read);
        if (umbrella.needs_conversion) {
            log_printf(2, function, "Convert profile to new version (%s)",
                       uuids::to_string(umbrella.UUID).c_str());
            auto converted = store.migrate_profile(umbrella, {});
            if (!converted)
                fail("failed to migrate legacy profile");
            umbrella = std::move(*converted);
        }

        bool modified = false;
        const auto integrity = restore_profile_integrity(umbrella);
        if (!integrity.ok)
            fail("failed to restore profile integrity (" + integrity.error + ")");
        modified = modified || integrity.changed;

        const auto origins = patch_action_origins(umbrella, Storage::origin_resolver_t(store.origin_resolver));
        if (!origins.ok)
            fail("failed to patch action origins (" + origins.error + ")");
        modified = modified || origins.changed;

        std::unordered_set<uuids::uuid> met;
        const auto unique =
            stored_ids ? patch_duplicate_action_unique_ids(umbrella, *stored_ids, met)
                       : patch_duplicate_action_unique_ids(umbrella, store.collect_all_action_unique_ids(), met);
        if (!unique.ok)
            fail("failed to ensure unique action uuids (" + unique.error + ")");
        modified = modified || unique.changed;

        // The repairs hold in memory either way; a profile whose repairs were not written is
        // repaired again at the next load.
        if (modified && !write_back(umbrella))
            error(function, "Repairs of profile '%s' could not be written", folder.c_str());

        auto device = store.device_map.find(umbrella.Device.UUID);
        if (device == store.device_map.end()) {
            auto record = store.make_device_record(umbrella.Device.Model);
            record.id = umbrella.Device.UUID;
            device = store.device_map.emplace(record.id, std::move(record)).first;
        }

        const uuids::uuid uuid = umbrella.UUID;
        const std::string device_id = umbrella.Device.UUID;
        const bool wants_default_page = umbrella.Pages.Default.is_nil() &&
                                        (tcv::hw::model_info(umbrella.Device.Model).flags &
                                         tcv::hw::model_flag::Pages) != 0;
        const auto inserted = device->second.umbrellas.emplace(uuid, std::move(umbrella));
        if (!inserted.second)
            fail("cannot insert into profiles tree (uuid already in use?)");
        if (stored_ids)
            add_action_unique_ids(inserted.first->second, *stored_ids);

        if (wants_default_page) {
            const auto page = create_missing_default_page(store, device_id, uuid);
            if (stored_ids)
                if (const auto *attached = store.find_umbrella_record(uuid))
                    add_action_unique_ids(*attached, *stored_ids);
            if (page.is_nil())
                fail("failed to create missing default page");
        }
        return {uuid, every_page};
    } catch (const std::exception &e) {
        error(function, "Error loading profile '%s': '%s'", folder.c_str(), e.what());
        return {};
    }
}

} // namespace

bool is_profile_folder(const fs::path &path)
{
    std::error_code ec;
    return fs::is_directory(path, ec) && tcv::has_extension(path, profile_folder_extension);
}

std::vector<fs::path> list_profile_folders(const fs::path &folder)
{
    std::vector<fs::path> folders;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return folders;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        if (is_profile_folder(it->path()))
            folders.push_back(it->path());
    }
    return folders;
}

bool Storage::set_profiles_folder(const fs::path &folder)
{
    if (folder == root_folder)
        return true;
    if (!device_map.empty()) {
        log_printf(1, __PRETTY_FUNCTION__, "%s",
                   "Storage still contains data. Force unload to retain internal integrity");
        unload_all();
    }
    try {
        const auto status = fs::status(folder);
        if (status.type() != fs::file_type::directory) {
            if (status.type() != fs::file_type::none && status.type() != fs::file_type::not_found)
                fs::remove(folder);
            fs::create_directories(folder);
            log_printf(2, __PRETTY_FUNCTION__, "Created new profiles directory: '%s'", folder.c_str());
        } else {
            log_printf(2, __PRETTY_FUNCTION__, "Using existing profiles directory: '%s'", folder.c_str());
        }
        root_folder = folder;
        return true;
    } catch (const fs::filesystem_error &e) {
        error(__PRETTY_FUNCTION__, "Filesystem error at path '%s': %s", folder.c_str(), e.what());
        return false;
    }
}

void Storage::unload_all()
{
    device_map.clear();
}

LoadResult Storage::load_all()
{
    LoadResult result;
    if (root_folder.empty())
        return result;
    if (!device_map.empty()) {
        log_printf(1, __PRETTY_FUNCTION__, "%s", "Storage already loaded. Partial reload is not supported.");
        return result;
    }
    result.started = true;
    // The ids of the stored actions, kept up to date as profiles join, so that each profile is
    // not checked against a fresh walk over all the profiles loaded before it.
    auto stored_ids = collect_all_action_unique_ids();
    for (const auto &folder : list_profile_folders(root_folder)) {
        const auto attached = attach_profile_folder(*this, folder, &stored_ids, __PRETTY_FUNCTION__);
        if (attached.uuid.is_nil())
            result.failed.push_back(folder);
        else if (!attached.every_page)
            result.incomplete.push_back(folder);
    }
    return result;
}

uuids::uuid Storage::load_and_attach(const fs::path &folder)
{
    return attach_profile_folder(*this, folder, nullptr, __PRETTY_FUNCTION__).uuid;
}

std::optional<tcv::dom::Umbrella> Storage::migrate_profile(const tcv::dom::Umbrella &umbrella,
                                                           tcv::options_t options)
{
    try {
        std::error_code ec;
        const fs::path temp = tcv::temp_folder(ec);
        if (ec || temp.empty())
            fail("Failed to find tmp path");

        const fs::path work = temp / uuids::to_string(uuids::random_uuid());
        fs::create_directories(work, ec);
        if (ec)
            fail("Failed to create tmp folder");

        const fs::path backup = temp / uuids::to_string(uuids::random_uuid()) / umbrella.folder.filename();
        fs::create_directories(backup.parent_path(), ec);
        if (ec)
            fail("Failed to create backup path");

        clone::Config config;
        config.device_id = umbrella.Device.UUID;
        config.device_model = umbrella.Device.Model;
        config.options = options;
        config.path = work;
        config.image_source_folder = image_source_folder();
        const auto copy = clone::clone_umbrella(umbrella, config);
        if (!copy)
            fail("Failed to reexport imported umbrella");

        if (!tcv::rename_path(umbrella.folder, backup, ec))
            fail("Failed to backup imported profile");

        const std::string name = uuids::to_upper_string(copy->UUID) + profile_folder_extension;
        const fs::path target = root_folder / name;
        if (!move_into_free_place(work / name, target)) {
            if (tcv::rename_path(backup, umbrella.folder, ec))
                fail("Failed to move reexported umbrella into profiles folder");
            fail("Critical failure while reexporting profile; its previous folder is kept at '" + backup.string()
                 + "'");
        }
        return tcv::import_umbrella(target);
    } catch (const std::exception &e) {
        error(__PRETTY_FUNCTION__, "%s", e.what());
        return std::nullopt;
    }
}

namespace {

uuids::uuid create_missing_default_page(Storage &store, const std::string &device_id,
                                        const uuids::uuid &umbrella_uuid)
{
    return store.create_new_default_page(device_id, umbrella_uuid);
}

} // namespace
} // namespace tcv::profiles
