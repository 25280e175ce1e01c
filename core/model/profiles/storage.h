#pragma once
// The profile store: the profile tree of every device in memory, mirrored in one root folder.
//
// In this interface an "umbrella" is a profile (tcv::dom::Umbrella) and a "profile" is a page or
// folder page (tcv::dom::Profile). The store has no lock: use it from one thread only.
//
// Members are grouped by concern, each group implemented in its own storage_<concern>.cpp.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/model/dom/action.h"
#include "core/model/dom/address.h"
#include "core/model/dom/controller_kind.h"
#include "core/model/dom/export_options.h"
#include "core/model/dom/page.h"
#include "core/model/dom/umbrella.h"
#include "core/model/profiles/device.h"
#include "core/model/profiles/filter.h"
#include "core/model/profiles/stash.h"
#include "core/base/util/uuid.h"

namespace tcv::profiles {

// The name of the folder inside a profile folder that holds one folder per page.
std::filesystem::path pages_folder_name();

// A new page for the model: fresh uuid, no folder, nil parent, one empty controller per
// controller kind of the model.
tcv::dom::Profile make_empty_page(const std::string &model);

// What load_all met. A profile is incomplete when a page folder that lay in it before the read
// is no page of what was read: it failed to read, or the reader moved it aside as an orphan.
// Either way data on disk is not in the store, so nothing may be judged unused against it.
struct LoadResult {
    bool started = false; // a root folder was set and the store was empty
    std::vector<std::filesystem::path> failed;     // profile folders that did not load
    std::vector<std::filesystem::path> incomplete; // loaded without some of their page folders

    bool complete() const noexcept { return started && failed.empty() && incomplete.empty(); }
    explicit operator bool() const noexcept { return started; }
};

class Storage {
public:
    using action_factory_t = std::function<std::optional<tcv::dom::Action>(const std::string &type_id)>;
    using origin_resolver_t =
        std::function<std::optional<tcv::dom::ActionOrigin>(const std::string &type_id)>;
    using device_map_t = std::unordered_map<std::string, tcv::dom::Device>;

    // The selection of stored actions that visit_actions walks; the first of page, umbrella and
    // device_id that is set decides, none set means every device.
    struct action_query_t {
        std::optional<std::string> device_id;
        std::optional<uuids::uuid> umbrella;
        std::optional<uuids::uuid> page;
        bool into_folders = false;    // also the folder pages below each visited page
        bool into_containers = false; // also the child actions of containers
    };
    using action_visitor_t = std::function<void(const tcv::Address &, const tcv::dom::Action &)>;
    using page_visitor_t = std::function<void(const tcv::dom::Profile &)>;

    using umbrella_callback_t = std::function<bool(tcv::dom::Umbrella &)>;
    using profile_callback_t = std::function<bool(tcv::dom::Profile &)>;
    using controller_callback_t = std::function<bool(tcv::dom::Controller &)>;
    using action_callback_t = std::function<bool(tcv::dom::Action &)>;

    // Where a page sits in the store.
    template <typename DevicePtr, typename UmbrellaPtr, typename PagePtr>
    struct page_location_t {
        DevicePtr device = nullptr;
        UmbrellaPtr umbrella = nullptr;
        PagePtr page = nullptr;
        explicit operator bool() const noexcept { return page != nullptr; }
    };
    using page_location = page_location_t<tcv::dom::Device *, tcv::dom::Umbrella *, tcv::dom::Profile *>;
    using const_page_location =
        page_location_t<const tcv::dom::Device *, const tcv::dom::Umbrella *, const tcv::dom::Profile *>;

    // ---- Model (storage_model.cpp) ----

    Storage(action_factory_t action_factory, origin_resolver_t origin_resolver);
    Storage(const Storage &) = delete;
    Storage &operator=(const Storage &) = delete;
    ~Storage();

    // The default record of an action type, or a default-initialised action when the factory
    // knows none. Throws std::bad_function_call on a store made without a factory.
    tcv::dom::Action make_default_action(const std::string &type_id) const;

    // A record for the model with its folder and page templates; its id is left empty.
    tcv::dom::Device make_device_record(const std::string &model) const;

    // ---- Lookups and visitors (storage_lookups.cpp) ----

    // The record with the id, or every record for the empty id.
    std::vector<const tcv::dom::Device *> devices(const std::string &device_id) const;
    std::vector<tcv::dom::Device *> mutable_devices(const std::string &device_id);

    // Uuids of the profiles that the predicate accepts, among those of the device (all for "").
    std::vector<uuids::uuid> find_umbrellas(const std::function<bool(const tcv::dom::Umbrella &)> &predicate,
                                            const std::string &device_id) const;

    // The folder page with the uuid below the page, depth first; never the page itself.
    static const tcv::dom::Profile *find_profile(const tcv::dom::Profile &page, const uuids::uuid &uuid);
    static tcv::dom::Profile *find_profile(tcv::dom::Profile &page, const uuids::uuid &uuid);

    // The profile with the uuid on any device.
    const tcv::dom::Umbrella *find_umbrella_record(const uuids::uuid &uuid) const;
    tcv::dom::Umbrella *find_umbrella_record(const uuids::uuid &uuid);

    // The page with the uuid (top-level, default or folder page at any depth), with its profile
    // and device; restricted to one device when device_id is not empty.
    const_page_location locate_page(const uuids::uuid &uuid, const std::string &device_id = {}) const;
    page_location locate_page(const uuids::uuid &uuid, const std::string &device_id = {});

    // The action at a valid address, following its path into container actions; null otherwise.
    const tcv::dom::Action *get_action(const tcv::Address &address) const;
    tcv::dom::Action *get_action(const tcv::Address &address);

    void visit_actions(const action_query_t &query, const action_visitor_t &visitor) const;

    // ---- Edit transactions and setters (storage_edits.cpp) ----
    //
    // A transaction finds the record, lets the callback change it and, when the callback answers
    // true, writes the record's manifest. The result is false when the record is missing, the
    // callback refuses, or the manifest could not be written (the change then stays in memory and
    // the previous manifest on disk).

    bool update_umbrella_value(const uuids::uuid &umbrella, const umbrella_callback_t &callback);
    bool update_profile_value(const uuids::uuid &page, const profile_callback_t &callback);
    bool update_controller_value(const uuids::uuid &page, tcv::Controller kind,
                                 const controller_callback_t &callback);
    // Edits the action at the address's coordinates; the address's path is not followed.
    bool update_action_value(const tcv::Address &address, const action_callback_t &callback);

    bool set_umbrella_name(const uuids::uuid &umbrella, const std::string &name);
    // An empty text removes "AppIdentifier".
    bool set_umbrella_smart_profile_process(const uuids::uuid &umbrella, const std::string &process);
    bool set_umbrella_plugin_information(const uuids::uuid &umbrella, const std::string &plugin_uuid,
                                         const std::string &preconfigured_name, bool read_only);
    // Only a page of the profile's ordered list can become current.
    bool set_current_page(const uuids::uuid &umbrella, const uuids::uuid &page);
    bool move_page(const uuids::uuid &umbrella, unsigned long from, unsigned long to);
    bool set_profile_name(const uuids::uuid &page, const std::string &name);

    // Image setters: the new image is copied under a fresh name into the record's own "Images"
    // folder; only then is the old file deleted, and only when it lies in that folder. An empty
    // path clears the image. A failed copy changes nothing and answers false.
    bool set_controller_background_image0(const uuids::uuid &umbrella, tcv::Controller::Value kind,
                                          const std::filesystem::path &image);
    bool set_profile_icon(const uuids::uuid &page, const std::filesystem::path &image);
    bool set_controller_background_image(const uuids::uuid &page, tcv::Controller kind,
                                         const std::filesystem::path &image);

    // ---- Image files (storage_images.cpp) ----

    // Copies the image under a fresh name into "Images" of the page's folder; the copy's path, or
    // empty when the page is unknown or the copy failed.
    std::filesystem::path store_page_image(const uuids::uuid &page, const std::filesystem::path &image);
    // The same into "Images" of the profile's folder.
    std::filesystem::path store_umbrella_image(const uuids::uuid &umbrella,
                                               const std::filesystem::path &image);

    // ---- Loading, attaching and migrating (storage_loading.cpp) ----

    // Makes the folder (created when missing) the root folder; a store that holds profiles is
    // emptied first. False, keeping the previous root, on a file-system error.
    bool set_profiles_folder(const std::filesystem::path &folder);
    // Forgets every device record; nothing on disk changes.
    void unload_all();
    // Attaches every profile folder of the root folder; folders that fail are logged, skipped and
    // named in the result, which is false when no root folder is set or the store is already
    // loaded.
    LoadResult load_all();
    // Reads, converts, repairs and attaches one profile folder; its uuid, or nil on failure.
    uuids::uuid load_and_attach(const std::filesystem::path &folder);
    // Rewrites a profile read from an older format as a current profile folder in the root folder,
    // the previous folder moved to the temporary folder; the profile as read back from there.
    std::optional<tcv::dom::Umbrella> migrate_profile(const tcv::dom::Umbrella &umbrella,
                                                      tcv::options_t options);

    // ---- Integrity repairs (storage_integrity.cpp) ----

    // The unique ids of every typed action of the store, folder pages and containers included.
    std::unordered_set<uuids::uuid> collect_all_action_unique_ids() const;

    // ---- Moving actions (storage_moving.cpp) ----

    // Moves the action at from to to, swapping it with the action standing there; both must name
    // the same controller kind, and only their coordinates count (paths are not followed). Between
    // pages both actions travel with their identities, images and folder pages; when that fails
    // part-way, the two places get their own actions back and the result is false.
    bool move_action(const tcv::Address &from, const tcv::Address &to);

    // ---- Clones (storage_clone.cpp) ----

    // Set on a store that holds content from outside (an import's staging store): copies taken
    // from it may only carry image files that lie inside its root folder.
    bool confine_images_to_root = false;
    // What clone settings taken from this store put in image_source_folder: the root folder when
    // images are confined to it, empty (no limit) otherwise.
    std::filesystem::path image_source_folder() const;

    // ---- Stashes: storing, extracting and restoring (storage_stash.cpp, storage_restore.cpp) ----
    //
    // A stash taken with images owns private copies of them; every restore and extract clones, so
    // one stash can be put back any number of times. Options with fresh uuids give the copies new
    // identities; without them a restore refuses a page uuid that the store already holds.

    // The action at the address (its path followed), with the page a folder action opens; empty,
    // after a warning, when there is no action there.
    std::shared_ptr<Stash> store_action(const tcv::Address &address, bool with_images) const;
    // The page named by the address's device id and page uuid, with a folder action that opens it;
    // empty when the page is not found.
    std::shared_ptr<Stash> store_profile(const tcv::Address &address, bool with_images) const;
    // A copy of the stashed action fitted to the place, its images copied into that page's folder;
    // the store's records are not changed. The stash must hold an action.
    std::optional<tcv::dom::Action> extract_action(const tcv::Address &address, const std::shared_ptr<Stash> &stash,
                                                   options_t options, const filter_cb_t &filter) const;

    // Places a copy of the stashed action at the address: into the container its path leads to,
    // or at a free position, where a folder action also brings a copy of its page (whose uuid goes
    // to restored_page). Writes the page. The stash must hold an action.
    bool restore_action(const tcv::Address &address, const std::shared_ptr<Stash> &stash,
                        uuids::uuid &restored_page, options_t options, const filter_cb_t &filter);
    // A copy of the stashed page at the position of the profile's page list (clamped to its end).
    bool restore_page(const std::shared_ptr<Stash> &stash, const uuids::uuid &umbrella, std::size_t position,
                      uuids::uuid &new_page, options_t options, const filter_cb_t &filter);
    // A copy of the stashed page as the profile's default page; false when it has one.
    bool restore_default_page(const std::shared_ptr<Stash> &stash, const uuids::uuid &umbrella,
                              uuids::uuid &new_page, options_t options, const filter_cb_t &filter);

    // ---- Creating and deleting (storage_create.cpp, storage_delete.cpp) ----
    //
    // New pages and folders are restored from the device's templates with fresh uuids. Deleting
    // removes folders and files on disk first, and only those inside the store's own folders.

    // Adds a device record without profiles; nothing is written. False for an empty id or model,
    // or an id the store already has.
    bool create_new_empty_device(const std::string &device_id, const std::string &model);
    // The empty device with its first profile; the profile's uuid, nil on failure (a device record
    // made before the failure stays).
    uuids::uuid create_new_device(const std::string &device_id, const std::string &model);
    // A new profile with one page (and a default page when the model has pages); nil on failure,
    // which leaves neither record nor folder behind.
    uuids::uuid create_new_umbrella(const std::string &device_id, bool default_name);
    // A new empty page inserted into the profile's page list at the position (clamped to its end).
    uuids::uuid create_new_page(const uuids::uuid &umbrella, std::size_t position);
    // A new empty page as the profile's default page; nil when it already has one.
    uuids::uuid create_new_default_page(const std::string &device_id, const uuids::uuid &umbrella);
    // Places the prepared action (given a new identity) or the default action of the type at the
    // address's coordinates; never over an existing action. The folder type makes a folder.
    bool create_new_action(const tcv::Address &address, const std::string &type_id,
                           std::optional<tcv::dom::Action> prepared);
    // A folder action at the address with a new child page; the child page's uuid, nil on failure.
    uuids::uuid create_new_folder(const tcv::Address &address);

    // Deletes every profile of the device, then its record; stops at the first profile that fails.
    bool delete_device(const std::string &device_id);
    // Removes the profile's folder, then its record.
    bool delete_umbrella(const uuids::uuid &umbrella);
    // Deletes a page, default page or folder page with the folder pages below it; deleting the last
    // page of a profile's list deletes the profile.
    bool delete_profile(const uuids::uuid &page);
    // Removes the top-level action at the address's coordinates; the path is not followed.
    bool delete_action(const tcv::Address &address);
    // Removes each top-level action of the page that the predicate accepts.
    bool delete_actions(const uuids::uuid &page, const std::function<bool(const tcv::dom::Action &)> &predicate);
    // Removes the action with the images of its tree and, for a folder action, its folder page;
    // false when no action stands there. Writes nothing for the page itself.
    bool remove_action_at(tcv::dom::Profile &page, tcv::Controller kind, const tcv::Coordinates &position);

    // ---- Copying and remapping (storage_copy.cpp) ----
    //
    // Copies get fresh uuids, are fitted by the filter (which may be empty) and enter the store by
    // being loaded back from the folders the clone engine wrote.

    // Copies every profile of the source device to a new device; the uuid of the copy of the
    // given source profile, nil when that profile was not copied or the copy failed.
    uuids::uuid clone_device(const std::string &source_id, const uuids::uuid &umbrella, const std::string &new_id,
                             const std::string &new_model, const filter_cb_t &filter);
    // Replaces the source device by copies of its profiles for the new id and model; false when a
    // source profile could not be deleted or a copy did not load.
    bool remap_device(const std::string &source_id, const std::string &new_id, const std::string &new_model,
                      const filter_cb_t &filter);
    // A copy of the profile on the target device under a name no profile of that device bears.
    uuids::uuid clone_umbrella(const uuids::uuid &umbrella, const std::string &target_id, const filter_cb_t &filter);
    // A copy of the page (with its folder pages, images and fresh uuids) in the target profile's
    // page list at the position (clamped to its end).
    uuids::uuid clone_page(const uuids::uuid &page, const uuids::uuid &target_umbrella, std::size_t position,
                           const filter_cb_t &filter);

    // ---- Data ----

    const action_factory_t action_factory;
    const origin_resolver_t origin_resolver;
    std::filesystem::path root_folder; // empty until set_profiles_folder succeeds
    device_map_t device_map;
};

// The first profile, among those of the device (all for ""), that the predicate accepts; nil
// when none does.
uuids::uuid find_umbrella(const Storage &store,
                          const std::function<bool(const tcv::dom::Umbrella &)> &predicate,
                          const std::string &device_id);

// Visits the actions of the page at address (its device id and page are kept; kind, position
// and path are filled in), then, with into_folders, the folder pages below it.
void for_each_page_action(const tcv::Address &page_address, const tcv::dom::Profile &page,
                          bool into_folders, bool into_containers,
                          const Storage::action_visitor_t &visitor);
// Visits the children of the container at address, each before its own children.
void for_each_child_action(const tcv::Address &container_address, const tcv::dom::Action &container,
                           const Storage::action_visitor_t &visitor);
// The folder pages below the page, deepest first, then the page itself.
void visit_profile_tree(const tcv::dom::Profile &page, const Storage::page_visitor_t &visitor);

} // namespace tcv::profiles
