#pragma once
// tcv::packaging::Importer: brings profile bundles into the profile store of one device.
//
// A bundle is unpacked into a private staging folder, loaded into a staging profile store that
// reads it as outside content, fitted to the target device and model there, its resources copied
// into the live resource store under new ids, and only then are the finished profile folders
// moved into the live profiles folder and attached.
//
// Asynchronous form, two halves started on the importer's task group (GUI thread; the blocking
// stages run on the global thread pool):
//
//   auto prepared = importer->task_group().spawn(&Importer::prepare_profile_async, importer.get(),
//                                                bundle, device_id, model);
//   ... once it has delivered:
//   auto result = importer->task_group().spawn(&Importer::integrate_profiles_async, importer.get(),
//                                              prepared.result(), replace);
//
// A failed stage throws std::runtime_error with a fixed text; in the asynchronous form it reaches
// the caller through the spawned future. Nothing of the live stores changes before the resource
// stage. Each half looks at its stop token whenever it resumes after waiting, and a stopped import
// ends with tcv::canceled_error ("import cancelled") before it removes or replaces anything; the
// resources it had added are taken back (added_resources.h), so a cancelled, failed or dropped
// import leaves both stores as they were.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include <QFuture>
#include <QObject>

#include "core/model/packaging/import_action.h"
#include "core/model/packaging/formats.h"
#include "core/model/packaging/package_info.h"
#include "core/model/packaging/task.h"
#include "core/model/packaging/task_group.h"
#include "core/base/util/uuid.h"

namespace tcv::profiles {
class Storage;
}
namespace tcv::resources {
class Resources;
}

namespace tcv::packaging {

class AddedResources;

// The working data of one import. Held through make_shared_staged_data, so that the staging
// folder lives exactly as long as the last holder.
struct StagedData {
    std::filesystem::path folder;     // the staging folder, a fresh uuid-named temporary folder
    std::filesystem::path bundle;     // the bundle file being imported
    std::string device_id;            // the target device
    std::string device_model;         // the target device's model key
    std::shared_ptr<tcv::profiles::Storage> storage; // the staging store
};

// Moves the record into a shared pointer whose deleter removes the staging folder (errors
// ignored) before destroying the record.
std::shared_ptr<StagedData> make_shared_staged_data(StagedData data);

// What the first half of an asynchronous import hands to the second.
struct PreparedProfiles {
    std::shared_ptr<StagedData> data;
};

// The uuids of the profiles handed to the live store, in the staged device's order; empty when
// the synchronous import failed.
using ProfileResult = std::vector<uuids::uuid>;

struct PeekedProfiles {
    bundle_type type = bundle_type::invalid;
    std::optional<PackageInfo> package;
    std::vector<std::pair<uuids::uuid, std::string>> profiles; // uuid and name
};

class Importer : public QObject {
    Q_OBJECT

public:
    Importer(std::shared_ptr<tcv::profiles::Storage> profiles, std::shared_ptr<tcv::resources::Resources> resources);
    ~Importer() override;
    Importer(const Importer &) = delete;
    Importer &operator=(const Importer &) = delete;

    // The group that runs the asynchronous imports; spawn the two halves on it.
    tcv::TaskGroup &task_group() { return tasks; }

    // The bundle's type, package description and profiles; nothing is unpacked.
    static PeekedProfiles peek_profiles(const std::filesystem::path &bundle);

    // First half: unpack, load and fit the bundle for the target. The live stores stay untouched.
    tcv::Task<PreparedProfiles> prepare_profile_async(std::filesystem::path bundle, std::string device_id,
                                                      std::string device_model, std::stop_token stop);
    // Second half: resources, room on the device (replace removes its current profiles), adding
    // the profiles to the live store, then import_finished.
    tcv::Task<ProfileResult> integrate_profiles_async(PreparedProfiles prepared, bool replace, std::stop_token stop);

    // Both halves on the calling thread; failures are logged and give an empty result.
    ProfileResult import_profiles(const std::filesystem::path &bundle, const std::string &device_id,
                                  const std::string &device_model, bool replace);

    // A backup archive replaces the live profiles and resources; a failure undoes every swap
    // (restore.cpp).
    bool restore_backup(const std::filesystem::path &archive);
    // The root actions of a single-action file, without their images; nothing is imported.
    PeekedActions peek_actions(const std::filesystem::path &file) const;
    // The actions of a single-action file as stashes, their resources added to the live store.
    ActionResult import_actions(const std::filesystem::path &file);

    // Stops every running asynchronous import; the future finishes when the last one has ended.
    // Later asynchronous imports are refused with a cancelled future.
    QFuture<void> shutdown();

    // Called on the importer's thread each time an asynchronous import resumes after waiting for
    // a pool job, before it looks at its stop token: lets a test stop an import at each wait.
    void set_resume_observer(std::function<void()> observer) { resume_observer = std::move(observer); }

    // ---- Stages, in the order every bundle import runs them ----

    // A new staging folder and an empty staging store that shares the live store's action lookups.
    std::shared_ptr<StagedData> make_staged_data(const std::filesystem::path &bundle, const std::string &device_id,
                                                 const std::string &device_model) const;
    static void unpack_bundle(const std::shared_ptr<StagedData> &staged, std::stop_token stop);
    static void load_staged_profiles(const std::shared_ptr<StagedData> &staged);
    static void transform_for_target(const std::shared_ptr<StagedData> &staged);
    // Copies the resources the staged actions use into the live resource store under new ids,
    // recording each in added, and rewrites the staged actions to them (import_resources.cpp).
    void add_resources(const std::shared_ptr<StagedData> &staged, AddedResources &added, std::stop_token stop);
    static void rename_staged_profiles(const std::shared_ptr<StagedData> &staged, std::vector<std::string> names);
    void delete_all_profiles(const std::string &device_id);
    void add_profiles(const std::shared_ptr<StagedData> &staged, ProfileResult &result);

signals:
    // The profiles of a bundle have been added to the device.
    void import_finished(std::string device_id);

private:
    // Renames the staged profiles away from the device's names, or empties the device when asked
    // to replace or when its model keeps one profile at a time.
    void make_room(const std::shared_ptr<StagedData> &staged, bool replace);
    // After each wait: tells the observer, then throws tcv::canceled_error when stopped.
    void resumed(const std::stop_token &stop) const;

    std::function<void()> resume_observer;

    std::shared_ptr<tcv::profiles::Storage> profiles;
    std::shared_ptr<tcv::resources::Resources> resources;
    // Declared last so that it goes first: unfinished imports end before the stores are released.
    tcv::TaskGroup tasks;
};

// The resource stage itself, for callers that hold the live resource store themselves (pool
// jobs keep their own share of it). Every resource added to the live store is recorded in added;
// a stop while unpacking fails the stage, one while copying ends it with tcv::canceled_error.
void transfer_resources(const std::shared_ptr<StagedData> &staged, tcv::resources::Resources &live,
                        AddedResources &added, std::stop_token stop);

} // namespace tcv::packaging
