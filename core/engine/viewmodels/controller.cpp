#include "core/engine/viewmodels/controller.h"

#include <system_error>
#include <unordered_set>

#include <QImageReader>

#include "actions/core/action0.h"
#include "core/model/profiles/device.h"
#include "core/model/profiles/storage.h"
#include "devices/adapters/device_adapter.h"
#include "devices/catalogue/model_info.h"

namespace tcv::viewmodels {

std::uint64_t Controller::page_hash(const uuids::uuid &page) noexcept
{
    const auto bytes = page.as_bytes();
    std::uint64_t halves[2] = {};
    for (std::size_t i = 0; i < 8; ++i) {
        halves[0] = (halves[0] << 8) | bytes[i];
        halves[1] = (halves[1] << 8) | bytes[8 + i];
    }
    return halves[0] ^ halves[1];
}

namespace {

void collect_ids(const tcv::dom::Action &action, std::unordered_set<uuids::uuid> &ids)
{
    for (const auto &child : action.Actions) {
        ids.insert(child.ActionID);
        collect_ids(child, ids);
    }
}

// Descendants of the stored action, parent before children, that the live record no longer has.
void collect_removed(const tcv::dom::Action &stored, const std::unordered_set<uuids::uuid> &kept,
                     std::vector<const tcv::dom::Action *> &removed)
{
    for (const auto &child : stored.Actions) {
        if (!child.UUID.empty() && !child.ActionID.is_nil() && !kept.contains(child.ActionID))
            removed.push_back(&child);
        collect_removed(child, kept, removed);
    }
}

} // namespace

Controller::Controller(const std::string &device_id,
                       const TCVDeviceModelsCapabilities::ControllerDescription &description_,
                       const tcv::dom::Device &device)
    : description(&description_), columns(description_.columns), rows(description_.rows), model(device.model),
      device_uuid(device.id)
{
    address.device_id = device_id;
    address.coordinates = {-1, -1};
    address_mapping = [](const tcv::Address &a) { return a; };
}

Controller::~Controller() = default;

void Controller::setup(std::shared_ptr<tcv::plugins::Storage> plugins_, std::shared_ptr<tcv::profiles::Storage> profiles_,
                       std::shared_ptr<tcv::actions::Factory> factory, std::shared_ptr<tcv::DeviceAdapter> adapter_)
{
    address.controller = tcv::Controller(kind());
    plugins = std::move(plugins_);
    profiles = std::move(profiles_);
    actions_factory = std::move(factory);
    adapter = std::move(adapter_);
    init();
}

tcv::Address Controller::position_address(const tcv::Coordinates &position) const
{
    tcv::Address a;
    a.device_id = address.device_id;
    a.page = address.page;
    a.controller = tcv::Controller(kind());
    a.coordinates = position;
    return a;
}

void Controller::set_display_options(int options, int, int, int, int)
{
    if (options & 0x1)
        ui_high_density = (options & 0x2) != 0;
    if (options & 0x10)
        device_flag = (options & 0x20) != 0;
}

bool Controller::create_action(const std::string &action_identifier, const tcv::Coordinates &position,
                               std::optional<tcv::dom::Action> prepared)
{
    if (!profiles || !profiles->create_new_action(position_address(position), action_identifier, std::move(prepared)))
        return false;
    return load_action(position);
}

bool Controller::delete_action(const tcv::Address &a)
{
    if (a.page == address.page)
        unload_action(a.coordinates);
    return profiles && profiles->delete_action(a);
}

bool Controller::move_action(const tcv::Address &from, const tcv::Address &to)
{
    for (const auto *a : {&from, &to})
        if (a->page == address.page)
            unload_action(a->coordinates);
    const bool moved = profiles && profiles->move_action(from, to);
    // The positions are loaded again after a failed move too, so the view shows what is stored.
    for (const auto *a : {&from, &to})
        if (a->page == address.page)
            load_action(a->coordinates);
    return moved;
}

bool Controller::reload_action(const tcv::Coordinates &position)
{
    unload_action(position);
    load_action(position);
    return true;
}

void Controller::on_peer_action_triggered(std::shared_ptr<TCVAction0> source, const tcv::hw::ctrlState_t &state,
                                          tcv::SessionState sessionState)
{
    for (int i = 0; i < columns * rows; ++i)
        if (auto action = action_at(position_of(i)))
            action->interceptInput(source, state, sessionState);
}

bool Controller::reload_background(int flags)
{
    if (!profiles)
        return false;
    auto location = profiles->locate_page(address.page);
    if (!location)
        return false;
    const tcv::dom::Umbrella *umbrella = location.umbrella;
    const tcv::Controller own(kind());
    const auto background_of = [&own](const tcv::dom::Profile &page) -> std::string {
        const auto it = page.Controllers.find(own);
        return it == page.Controllers.end() ? std::string() : it->second.Background;
    };
    const tcv::dom::Profile *page = location.page;
    std::string path = background_of(*page);
    while (path.empty() && !page->parent.is_nil()) {
        const auto parent = profiles->locate_page(page->parent);
        if (!parent)
            break;
        page = parent.page;
        path = background_of(*page);
    }
    if (path.empty() && umbrella) {
        if (const auto it = umbrella->Backgrounds.find(own); it != umbrella->Backgrounds.end())
            path = it->second;
    }
    return set_background(flags, std::filesystem::path(path));
}

bool Controller::set_background(int flags, const std::filesystem::path &path)
{
    std::error_code error;
    if (!path.empty() && std::filesystem::is_regular_file(path, error)) {
        QImageReader reader(QString::fromStdString(path.string()));
        return set_background(flags, reader.read());
    }
    return set_background(flags, QImage());
}

void Controller::save_action(const tcv::Address &stored)
{
    const auto entry = live_actions.find(stored);
    if (entry == live_actions.end() || !entry->second || !profiles)
        return;
    const std::shared_ptr<TCVAction0> action = entry->second;
    std::vector<tcv::actions::RemovedAction> removed;
    profiles->update_action_value(stored, [&](tcv::dom::Action &record) {
        if (!record.Actions.empty()) {
            std::unordered_set<uuids::uuid> kept;
            collect_ids(action->action(), kept);
            std::vector<const tcv::dom::Action *> gone;
            collect_removed(record, kept, gone);
            for (const auto *each : gone)
                removed.push_back({each->UUID, each->GenerationID, static_cast<int>(stored.controller)});
        }
        record = action->action();
        return true;
    });
    if (!removed.empty())
        emit nested_actions_removed(removed);
}

} // namespace tcv::viewmodels
