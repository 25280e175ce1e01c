#include "core/model/packaging/importer.h"

#include <stdexcept>
#include <system_error>

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "core/model/dom/bundle_reader.h"
#include "core/base/logging/logging.h"
#include "core/model/packaging/added_resources.h"
#include "core/model/packaging/future_awaiter.h"
#include "core/model/profiles/storage.h"
#include "core/model/resources/resources.h"
#include "core/base/util/temp_paths.h"

namespace fs = std::filesystem;

namespace tcv::packaging {
namespace {

constexpr const char module_name[] = "packaging";

// The resource stage as a pool job: the job's copies of the pointers keep the staged data, the
// live resource store and the record of additions alive until it ends.
void transfer_resources_shared(const std::shared_ptr<StagedData> &staged,
                               const std::shared_ptr<tcv::resources::Resources> &live,
                               const std::shared_ptr<AddedResources> &added, std::stop_token stop)
{
    transfer_resources(staged, *live, *added, std::move(stop));
}

} // namespace

std::shared_ptr<StagedData> make_shared_staged_data(StagedData data)
{
    return std::shared_ptr<StagedData>(new StagedData(std::move(data)), [](StagedData *staged) {
        if (!staged->folder.empty()) {
            std::error_code ignored;
            fs::remove_all(staged->folder, ignored);
        }
        delete staged;
    });
}

Importer::Importer(std::shared_ptr<tcv::profiles::Storage> profiles_,
                   std::shared_ptr<tcv::resources::Resources> resources_)
    : profiles(std::move(profiles_)), resources(std::move(resources_)), tasks(this)
{
}

Importer::~Importer() = default;

PeekedProfiles Importer::peek_profiles(const fs::path &bundle)
{
    const bundle_reader reader(bundle);
    PeekedProfiles peeked;
    peeked.type = reader.type();
    peeked.package = reader.package_description();
    for (auto &entry : reader.load_profiles())
        peeked.profiles.emplace_back(entry.uuid, std::move(entry.name));
    return peeked;
}

std::shared_ptr<StagedData> Importer::make_staged_data(const fs::path &bundle, const std::string &device_id,
                                                       const std::string &device_model) const
{
    StagedData data;
    data.folder = tcv::make_temp_directory();
    data.bundle = bundle;
    data.device_id = device_id;
    data.device_model = device_model;
    // Held by the shared record from here on, so the folder goes even if the store cannot be made.
    auto staged = make_shared_staged_data(std::move(data));
    staged->storage = std::make_shared<tcv::profiles::Storage>(profiles->action_factory, profiles->origin_resolver);
    // The bundle came from elsewhere: its profiles are read, and later copied, with images confined
    // to the staging folder.
    staged->storage->confine_images_to_root = true;
    return staged;
}

tcv::Task<PreparedProfiles> Importer::prepare_profile_async(fs::path bundle, std::string device_id,
                                                            std::string device_model, std::stop_token stop)
{
    if (stop.stop_requested())
        throw tcv::canceled_error("import cancelled");
    const auto staged = make_staged_data(bundle, device_id, device_model);

    // The job keeps its own share of the staged data and its own token, so it stays valid when
    // this import is destroyed before the job ends. Started apart from the co_await (see
    // future_awaiter.h).
    QFuture<void> unpacked = QtConcurrent::run(QThreadPool::globalInstance(), &Importer::unpack_bundle, staged, stop);
    tcv::QFutureAwaiter<void> unpacking(unpacked);
    co_await unpacking;
    resumed(stop);

    load_staged_profiles(staged);
    transform_for_target(staged);
    co_return PreparedProfiles{staged};
}

tcv::Task<ProfileResult> Importer::integrate_profiles_async(PreparedProfiles prepared, bool replace,
                                                            std::stop_token stop)
{
    const auto staged = prepared.data;
    if (!staged)
        throw std::invalid_argument("integration: nothing prepared");
    if (stop.stop_requested())
        throw tcv::canceled_error("import cancelled");

    // Whatever ends this frame before the profiles are handed over (a failure, a stop, or the
    // group destroying it while it waits) takes the added resources back.
    const auto added = std::make_shared<AddedResources>(*resources);
    const AbandonAddedResources abandon(*added);
    QFuture<void> transferred = QtConcurrent::run(QThreadPool::globalInstance(), &transfer_resources_shared,
                                                  staged, resources, added, stop);
    tcv::QFutureAwaiter<void> adding(transferred);
    co_await adding;
    resumed(stop);

    // From here to the end nothing waits, so no stop can come between the steps.
    make_room(staged, replace);
    ProfileResult result;
    add_profiles(staged, result);
    added->keep();
    emit import_finished(staged->device_id);
    co_return result;
}

ProfileResult Importer::import_profiles(const fs::path &bundle, const std::string &device_id,
                                        const std::string &device_model, bool replace)
{
    try {
        const auto staged = make_staged_data(bundle, device_id, device_model);
        unpack_bundle(staged, {});
        load_staged_profiles(staged);
        transform_for_target(staged);
        AddedResources added(*resources);
        const AbandonAddedResources abandon(added);
        add_resources(staged, added, {});
        make_room(staged, replace);
        ProfileResult result;
        add_profiles(staged, result);
        added.keep();
        emit import_finished(device_id);
        return result;
    } catch (const std::exception &e) {
        logging::log(0, module_name, __PRETTY_FUNCTION__, logging::msg_type::text, "{}", e.what());
        return {};
    }
}

void Importer::resumed(const std::stop_token &stop) const
{
    if (resume_observer)
        resume_observer();
    if (stop.stop_requested())
        throw tcv::canceled_error("import cancelled");
}

QFuture<void> Importer::shutdown()
{
    logging::log(2, module_name, __PRETTY_FUNCTION__, logging::msg_type::text, "Abort running import tasks");
    return tasks.stop();
}

} // namespace tcv::packaging
