#include "core/model/packaging/import_action.h"

#include <stdexcept>
#include <stop_token>
#include <string>
#include <utility>

#include "core/model/dom/bundle_reader.h"
#include "core/base/logging/logging.h"
#include "core/model/packaging/added_resources.h"
#include "core/model/packaging/formats.h"
#include "core/model/packaging/importer.h"
#include "core/model/packaging/packaging_log.h"
#include "core/model/profiles/collectors.h"
#include "core/model/profiles/storage.h"
#include "core/model/resources/resources.h"
#include "core/base/util/temp_paths.h"

namespace fs = std::filesystem;

namespace tcv::packaging {
namespace {

// A store for the file's content that knows the same action types as the live store. The content
// came from elsewhere, so its profiles are read, and later copied, with images confined to the
// store's folder.
std::shared_ptr<tcv::profiles::Storage> make_staging_store(const tcv::profiles::Storage &live)
{
    auto store = std::make_shared<tcv::profiles::Storage>(live.action_factory, live.origin_resolver);
    store->confine_images_to_root = true;
    return store;
}

// The staged data of an import with no target device: the empty model reads as a model that keeps
// several profiles, so every page of the file is unpacked.
std::shared_ptr<StagedData> make_action_staged_data(const tcv::profiles::Storage &live, const fs::path &file)
{
    StagedData data;
    data.folder = tcv::make_temp_directory();
    data.bundle = file;
    // Shared from here on, so the folder goes even if the store cannot be made.
    auto staged = make_shared_staged_data(std::move(data));
    staged->storage = make_staging_store(live);
    return staged;
}

// The bundle import's own stages, with a token that never stops.
void unpack_and_load(const std::shared_ptr<StagedData> &staged)
{
    Importer::unpack_bundle(staged, std::stop_token{});
    Importer::load_staged_profiles(staged);
}


// Every action placed directly on a page of the staging store, in visit order; folder pages and
// container children travel inside the stash of their root action.
ActionResult create_action_stashes(const tcv::profiles::Storage &staging)
{
    std::vector<tcv::Address> addresses;
    tcv::profiles::Storage::action_query_t query;
    query.into_folders = false;
    query.into_containers = false;
    staging.visit_actions(query, [&addresses](const tcv::Address &address, const tcv::dom::Action &) {
        addresses.push_back(address);
    });
    return tcv::profiles::store_actions(staging, addresses, true);
}

} // namespace

PeekedActions peek_actions(const tcv::profiles::Storage &live, const fs::path &file)
{
    try {
        bundle_reader reader(file);
        if (reader.type() == bundle_type::invalid)
            fail("profile bundle is of unknown type");

        // Only the manifests are unpacked, so the stashes name no image that is there to keep:
        // the staging folder goes with the record however the preview ends.
        const auto staged = make_action_staged_data(live, file);
        std::stop_source stop;
        if (!reader.unpack_manifests(staged->folder, stop.get_token()))
            fail("unpacking failed");

        auto &staging = *staged->storage;
        if (!staging.set_profiles_folder(staged->folder / profiles_folder_name) || !staging.load_all())
            fail("internal profile storage error");

        const auto devices = staging.devices({});
        if (devices.empty())
            fail("internal loading error");

        auto stashes = tcv::profiles::collect_root_actions_for_device(staging, devices.front()->id, false);
        if (stashes.empty())
            fail("no valid action data found");
        return stashes;
    } catch (const std::exception &e) {
        logging::log(1, log_module, __PRETTY_FUNCTION__, logging::msg_type::text, "{}", e.what());
        return {};
    }
}

ActionResult import_actions(const tcv::profiles::Storage &live, tcv::resources::Resources &resources,
                            const fs::path &file)
{
    try {
        const auto staged = make_action_staged_data(live, file);
        unpack_and_load(staged);
        // A refused file takes back the resources it brought.
        AddedResources added(resources);
        const AbandonAddedResources abandon(added);
        transfer_resources(staged, resources, added, std::stop_token{});
        auto stashes = create_action_stashes(*staged->storage);
        if (stashes.empty())
            fail("content error: no action found");
        added.keep();
        return stashes;
    } catch (const std::exception &e) {
        logging::log(0, log_module, __PRETTY_FUNCTION__, logging::msg_type::text, "{}", e.what());
        return {};
    }
}

} // namespace tcv::packaging

namespace tcv::packaging {

PeekedActions Importer::peek_actions(const std::filesystem::path &file) const
{
    return tcv::packaging::peek_actions(*profiles, file);
}

ActionResult Importer::import_actions(const std::filesystem::path &file)
{
    return tcv::packaging::import_actions(*profiles, *resources, file);
}

} // namespace tcv::packaging
