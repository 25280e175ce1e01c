#include "actions/core/action0.h"
#include "actions/core/factory.h"
#include "core/engine/core/collect_removed.h"
#include "core/engine/core/core.h"
#include "core/engine/core/viewmodel_calls.h"
#include "core/model/dom/folder_link.h"
#include "core/model/packaging/importer.h"
#include "core/model/plugins/storage.h"
#include "core/model/profiles/filter.h"
#include "core/model/profiles/storage.h"

namespace tcv {
namespace {

constexpr const char folder_action_id[] = "com.orvane.tactiva.profile.openchild";

// The action and every child below it, as listeners of actions_removed learn of them.
void append_removed_actions(const dom::Action &action, int kind, std::vector<actions::RemovedAction> &out)
{
    if (!action.UUID.empty())
        out.push_back({action.UUID, action.GenerationID, kind});
    for (const auto &child : action.Actions)
        append_removed_actions(child, kind, out);
}

profiles::Storage::action_query_t placed_actions_query()
{
    return {}; // every device; neither folders nor children of containers
}

} // namespace

Address Core::address_of(const std::string &device_id, int kind, const Coordinates &at) const
{
    const auto *controller = controller_entry(device_id, kind);
    if (!controller)
        return {};
    auto address = vmcalls::address(*controller);
    address.controller = Controller(vmcalls::kind(*controller));
    address.coordinates = at;
    address.path.clear();
    return address;
}

bool Core::has_action(const Address &address) const
{
    return !action_at(address).expired();
}

std::weak_ptr<TCVAction0> Core::action_at(const Address &address) const
{
    auto *controller = controller_entry(address.device_id, address.controller);
    if (!controller)
        return {};
    return vmcalls::action_at(*controller, address.coordinates);
}

bool Core::is_mapped_action(const Address &address) const
{
    const auto live = action_at(address).lock();
    return live && !(live->address() == address);
}

std::weak_ptr<TCVAction0> Core::find_action(const live_action_predicate_t &predicate) const
{
    for (const auto &[id, device] : mDevices) {
        if (!device)
            continue;
        auto found = vmcalls::find_action(*device, predicate);
        if (!found.expired())
            return found;
    }
    return {};
}

std::string Core::stored_action_id(const Address &address) const
{
    const auto *action = mProfiles->get_action(address);
    return action ? action->UUID : std::string();
}

std::optional<dom::Action> Core::stored_action(const Address &address) const
{
    const auto *action = mProfiles->get_action(address);
    return action ? std::optional<dom::Action>(*action) : std::nullopt;
}

int Core::existing_action_count() const
{
    int count = 0;
    mProfiles->visit_actions(placed_actions_query(), [&count](const Address &, const dom::Action &) { ++count; });
    return count;
}

void Core::for_all_existing_actions(const action_visitor_t &visitor) const
{
    if (visitor)
        mProfiles->visit_actions(placed_actions_query(), visitor);
}

void Core::for_each_action_in_profile(const uuids::uuid &page, const action_visitor_t &visitor) const
{
    if (!visitor)
        return;
    auto query = placed_actions_query();
    query.page = page;
    mProfiles->visit_actions(query, visitor);
}

std::pair<int, std::string> Core::peek_action_file(const std::filesystem::path &file) const
{
    for (const auto &stash : mImporter->peek_actions(file))
        if (stash && stash->action)
            return {stash->source_address.controller, stash->action->UUID};
    return {0, {}};
}

bool Core::create_action(const std::string &action_id, const Address &address, std::optional<dom::Action> prepared)
{
    const auto *entry = mPlugins->find_action(action_id, true);
    if (!entry || !entry->Controllers.contains(address.controller))
        return false;
    auto *controller = controller_entry(address.device_id, address.controller);
    if (!controller || !vmcalls::create_action(*controller, action_id, address.coordinates, std::move(prepared)))
        return false;
    emit action_changed(address);
    return true;
}

bool Core::delete_action(const Address &address, bool skip_reporting)
{
    auto *device = device_entry(address.device_id);
    auto *controller = controller_entry(address.device_id, address.controller);
    if (!device || !controller)
        return false;
    std::vector<actions::RemovedAction> removed;
    if (!skip_reporting) {
        if (const auto *stored = mProfiles->get_action(address)) {
            append_removed_actions(*stored, address.controller, removed);
            const auto folder = stored->UUID == folder_action_id ? folder_profile_uuid(*stored) : uuids::uuid{};
            if (!folder.is_nil()) {
                const auto more = collect_removed(*mProfiles, vmcalls::displayed_location(*device).model,
                                                  removal_query_for_page(folder));
                removed.insert(removed.end(), more.begin(), more.end());
            }
        }
    }
    if (!vmcalls::delete_action(*controller, address))
        return false;
    emit action_changed(address);
    if (!removed.empty())
        emit actions_removed(removed);
    return true;
}

bool Core::move_action(const Address &from, const Address &to)
{
    auto *controller = controller_entry(from.device_id, from.controller);
    if (!controller || !vmcalls::move_action(*controller, from, to))
        return false;
    emit action_changed(from);
    emit action_changed(to);
    return true;
}

bool Core::restore_action(const std::shared_ptr<profiles::Stash> &stash, const Address &address, bool pin)
{
    auto *device = device_entry(address.device_id);
    if (!device || !vmcalls::restore_action(*device, stash, address, pin))
        return false;
    emit action_changed(address);
    return true;
}

std::optional<dom::Action> Core::extract_action(const Address &address, const std::shared_ptr<profiles::Stash> &stash)
{
    const auto *device = device_entry(address.device_id);
    const auto shown = device ? vmcalls::displayed_location(*device) : viewmodels::DisplayedLocation{};
    const auto filter = profiles::make_composition_filter(profiles::make_device_model_filter(shown.model),
                                                          profiles::make_back_to_parent_fixup_filter(mProfiles));
    // Fresh uuids and fresh image names: the copy must not collide with what it was taken from.
    return mProfiles->extract_action(address, stash, options_t(6), filter);
}

std::shared_ptr<TCVAction0> Core::make_action(const std::string &action_id, bool in_multi_action)
{
    const auto *entry = mPlugins->find_action(action_id, false);
    if (!entry)
        return {};
    return mActionFactory->create(actions::actionToStoredRecord(*entry), in_multi_action);
}

bool Core::set_action_next_state(const Address &address)
{
    if (auto *controller = controller_entry(address.device_id, address.controller)) {
        const auto live = vmcalls::action_at(*controller, address.coordinates);
        if (live && live->address().page == address.page) {
            live->setState(live->currentState() + 1);
            return true;
        }
    }
    return mProfiles->update_action_value(address, [](dom::Action &action) {
        const auto states = static_cast<std::int32_t>(action.States.size());
        if (states < 2)
            return false;
        action.State = (action.State + 1) % states;
        return true;
    });
}

QPixmap Core::action_pixmap(const Address &address, int flags, int state) const
{
    auto *controller = controller_entry(address.device_id, address.controller);
    return controller ? vmcalls::pixmap(*controller, address.coordinates, flags, state) : QPixmap();
}

QImage Core::action_image(const Address &address, int flags) const
{
    auto *controller = controller_entry(address.device_id, address.controller);
    return controller ? vmcalls::key_image(*controller, address.coordinates, flags) : QImage();
}

bool Core::action_image_version(const Address &address, std::uint64_t &generation, std::uint64_t &version) const
{
    auto *controller = controller_entry(address.device_id, address.controller);
    return controller && vmcalls::key_image_version(*controller, address.coordinates, generation, version);
}

bool Core::reload_key_images(const std::string &device_id)
{
    // Device images only, without binding the actions to the composer again.
    constexpr int reload_flags = 0x20010;
    auto *controller = controller_entry(device_id, Controller::Keypad);
    return controller && vmcalls::reload_icons(*controller, reload_flags);
}

} // namespace tcv
