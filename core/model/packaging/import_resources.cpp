// The resource stage of an import: every resource file that the staged actions use is copied into
// the live resource store under a new id, and the staged actions are rewritten to the new ids.

#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "core/model/dom/address.h"
#include "core/model/dom/bundle_reader.h"
#include "core/model/packaging/added_resources.h"
#include "core/model/packaging/future_awaiter_base.h"
#include "core/model/packaging/importer.h"
#include "core/model/profiles/storage.h"
#include "core/model/resources/resources.h"

namespace tcv::packaging {
namespace {

using id_mapping_t = std::unordered_map<uuids::uuid, uuids::uuid>;

// The action that the address's path names inside the action at its coordinates; null when the
// path leads nowhere.
tcv::dom::Action *follow_path(tcv::dom::Action &top, const std::vector<std::size_t> &path)
{
    tcv::dom::Action *action = &top;
    for (const std::size_t index : path) {
        if (index >= action->Actions.size())
            return nullptr;
        action = &action->Actions[index];
    }
    return action;
}

// Copies each mapped resource that the bundle carries into the live store under a fresh id; a
// resource the bundle lacks, or one that cannot be added, keeps the nil id. A stop ends the copies
// with tcv::canceled_error; what was added is in the record.
void copy_into_live_store(const StagedData &staged, id_mapping_t &mapping, tcv::resources::Resources &live,
                          AddedResources &added, const std::stop_token &stop)
{
    std::vector<uuids::uuid> wanted;
    wanted.reserve(mapping.size());
    for (const auto &[old_id, new_id] : mapping)
        wanted.push_back(old_id);

    bundle_reader reader(staged.bundle);
    if (!reader.unpack_resources(staged.folder, wanted, stop))
        throw std::runtime_error("resources: failed to unpack resources");

    // The bundle's resources are outside content: the store takes only entries that stay inside
    // its own folder, so a manifest naming files elsewhere on this machine brings none of them in.
    tcv::resources::Resources bundled(tcv::resources::Resources::Origin::foreign);
    bundled.set_path(staged.folder / resources_folder_name);
    if (!bundled.load())
        throw std::runtime_error("resources: failed to preload resources");

    for (auto &[old_id, new_id] : mapping) {
        if (stop.stop_requested())
            throw tcv::canceled_error("import cancelled");
        const auto file = bundled.find(old_id);
        if (file.empty())
            continue;
        const auto fresh = uuids::random_uuid();
        if (live.add_file(fresh, file)) {
            added.record(fresh);
            new_id = fresh;
        }
    }
}

} // namespace

void transfer_resources(const std::shared_ptr<StagedData> &staged, tcv::resources::Resources &live,
                        AddedResources &added, std::stop_token stop)
{
    auto &store = *staged->storage;

    std::vector<tcv::Address> addresses;
    id_mapping_t mapping;
    tcv::profiles::Storage::action_query_t everything;
    everything.into_folders = true;
    everything.into_containers = true;
    store.visit_actions(everything, [&](const tcv::Address &address, const tcv::dom::Action &action) {
        if (action.Resources.empty())
            return;
        addresses.push_back(address);
        for (const auto &[name, id] : action.Resources)
            mapping.emplace(id, uuids::uuid());
    });
    if (mapping.empty())
        return;

    copy_into_live_store(*staged, mapping, live, added, stop);

    for (const auto &address : addresses) {
        store.update_action_value(address, [&](tcv::dom::Action &top) {
            auto *action = follow_path(top, address.path);
            if (!action)
                return false;
            for (auto &[name, id] : action->Resources) {
                const auto mapped = mapping.find(id);
                id = mapped == mapping.end() ? uuids::uuid() : mapped->second;
            }
            return true;
        });
    }
}

void Importer::add_resources(const std::shared_ptr<StagedData> &staged, AddedResources &added,
                             std::stop_token stop)
{
    transfer_resources(staged, *resources, added, std::move(stop));
}

} // namespace tcv::packaging
