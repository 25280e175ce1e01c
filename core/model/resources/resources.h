#pragma once
// The store of resource files that actions refer to by id. Internal entries are files the store
// owns, each in a folder named by its id inside the store's folder; external entries are files
// elsewhere, recorded by absolute path, that the store never copies, checks or deletes. The
// manifest "manifest.json" in the store's folder maps ids to files; every lasting change is
// written at once.
//
// All public operations lock the store (find shared, the others exclusive), so the store may be
// used from several threads. Folders of dropped entries are deleted later on the thread pool;
// the store's creating thread must run an event loop for that.

#include <filesystem>
#include <optional>
#include <shared_mutex>
#include <unordered_set>
#include <vector>

#include "core/model/resources/file_deleter.h"
#include "core/model/resources/resources_manifest.h"
#include "core/base/util/uuid.h"

namespace tcv::resources {

class Resources {
public:
    // Who wrote the store's folder. A foreign folder (unpacked from a bundle or action file that
    // came from elsewhere) may only name files inside itself: load refuses every other entry.
    enum class Origin { own, foreign };

    explicit Resources(Origin origin = Origin::own);
    Resources(const Resources &) = delete;
    Resources &operator=(const Resources &) = delete;

    // Points the store at a folder and forgets the entries; nothing on disk changes.
    void set_path(const std::filesystem::path &folder);
    // The store's folder.
    std::filesystem::path path() const;

    // Rebuilds the entries from the folder: reads the manifest (writing an empty one when there is
    // none), drops internal entries whose file is gone, takes up id folders that the manifest
    // lacks and schedules empty ones for deletion. False when the manifest or the folder cannot be
    // read. Throws std::runtime_error when no folder is set.
    bool load();
    // Forgets the entries; files and manifest stay.
    void clear();

    // Copies an existing regular file (absolute path) into the store as the id's internal entry.
    // False when the id is taken, the source is unusable, the copy fails or the manifest cannot be
    // written; nothing is kept then.
    bool add_file(const uuids::uuid &id, const std::filesystem::path &source);
    // The id of the entry whose file is the absolute path, registering it as an external entry
    // when there is none. Nil for an empty or relative path and when the manifest cannot be
    // written.
    uuids::uuid link(const std::filesystem::path &file);
    // The absolute path of the id's file; empty when the store has no entry for it.
    std::filesystem::path find(const uuids::uuid &id) const;
    // An absolute entry path unchanged, a relative one joined to the store's folder. Takes no
    // lock: only for callers that hold the store's lock.
    std::filesystem::path resolve(const std::filesystem::path &entry_path) const;
    // Drops the id's entry and writes the manifest; an internal file is deleted later. False when
    // the store has no such entry or the manifest cannot be written.
    bool remove(const uuids::uuid &id);
    // Drops every entry whose id is not in use; internal files are deleted, external ones kept.
    void prune_unused(const std::unordered_set<uuids::uuid> &used);

private:
    bool save();
    // Drops the entry; an internal entry's id folder is scheduled for deletion, or, with held,
    // collected there to be scheduled later.
    bool remove_entry(const uuids::uuid &id, std::vector<std::filesystem::path> *held = nullptr);
    void dump() const;
    bool load_entries();
    void drop_missing_files(bool &changed, std::vector<std::filesystem::path> &held);
    void adopt_orphan_folders(bool &changed);
    bool accepts(const std::filesystem::path &entry_path) const;
    void schedule_removal(const std::filesystem::path &folder);

    FileDeleter m_deleter;
    entries_t m_entries;
    std::filesystem::path m_root;
    mutable std::shared_mutex m_lock;
    Origin m_origin;
};

// True when the entry path is relative, has no ".." and, links followed, names something strictly
// inside the folder. What a foreign store accepts.
bool is_contained_entry(const std::filesystem::path &folder,
                        const std::filesystem::path &entry_path) noexcept;

} // namespace tcv::resources
