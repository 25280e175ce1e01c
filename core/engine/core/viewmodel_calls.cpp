#include "core/engine/core/viewmodel_calls.h"

#include "core/engine/viewmodels/controller.h"
#include "core/engine/viewmodels/device.h"

namespace tcv::vmcalls {

// ---- Device view model ----

viewmodels::DisplayedLocation displayed_location(const viewmodels::Device &device)
{
    return device.displayedLocation();
}

bool switch_to_profile(viewmodels::Device &device, const uuids::uuid &page, int argument)
{
    return device.switch_to_profile(page, argument);
}

bool in_temporary_profile(const viewmodels::Device &device)
{
    return device.in_temporary_profile;
}

uuids::uuid find_profile_for_application(const viewmodels::Device &device, const std::string &app)
{
    return device.find_profile_for_application(app);
}

// Positions and indices arrive as ints from the core's callers; a negative one names no page.
uuids::uuid add_page(viewmodels::Device &device, const uuids::uuid &umbrella, int position)
{
    return position < 0 ? uuids::uuid() : device.add_page(umbrella, static_cast<std::size_t>(position));
}

uuids::uuid clone_page(viewmodels::Device &device, int index)
{
    return index < 0 ? uuids::uuid() : device.clone_page(static_cast<std::size_t>(index));
}

uuids::uuid restore_page(viewmodels::Device &device, const std::shared_ptr<profiles::Stash> &stash,
                         const uuids::uuid &umbrella, int position)
{
    return position < 0 ? uuids::uuid()
                        : device.restore_page(stash, umbrella, static_cast<std::size_t>(position));
}

bool remove_page(viewmodels::Device &device, int index)
{
    return index >= 0 && device.remove_page(static_cast<std::size_t>(index));
}

bool restore_action(viewmodels::Device &device, const std::shared_ptr<profiles::Stash> &stash,
                    const Address &address, bool pin)
{
    return device.restore_action(stash, address, pin);
}

void for_each_action(viewmodels::Device &device, const std::function<void(const std::shared_ptr<TCVAction0> &)> &visit)
{
    device.for_each_action([&visit](std::shared_ptr<TCVAction0> action) { visit(action); });
}

std::weak_ptr<TCVAction0> find_action(viewmodels::Device &device,
                                      const std::function<bool(const std::shared_ptr<TCVAction0> &)> &predicate)
{
    return device.find_action([&predicate](std::shared_ptr<TCVAction0> action) { return predicate(action); });
}

viewmodels::Controller *controller(viewmodels::Device &device, int kind)
{
    const auto it = device.controllers.find(tcv::Controller(static_cast<std::int32_t>(kind)));
    return it == device.controllers.end() ? nullptr : it->second.get();
}

// ---- Controller view model ----

int kind(const viewmodels::Controller &controller)
{
    return controller.kind();
}

Address address(const viewmodels::Controller &controller)
{
    return controller.address;
}

std::pair<int, int> dimensions(const viewmodels::Controller &controller)
{
    return {controller.columns, controller.rows};
}

bool create_action(viewmodels::Controller &controller, const std::string &action_id, const Coordinates &at,
                   std::optional<dom::Action> prepared)
{
    return controller.create_action(action_id, at, std::move(prepared));
}

bool delete_action(viewmodels::Controller &controller, const Address &address)
{
    return controller.delete_action(address);
}

bool move_action(viewmodels::Controller &controller, const Address &from, const Address &to)
{
    return controller.move_action(from, to);
}

std::shared_ptr<TCVAction0> action_at(viewmodels::Controller &controller, const Coordinates &at)
{
    return controller.action_at(at);
}

QPixmap pixmap(viewmodels::Controller &controller, const Coordinates &at, int flags, int state)
{
    return controller.pixmap(at, flags, state);
}

QImage key_image(viewmodels::Controller &controller, const Coordinates &at, int flags)
{
    return controller.key_image(at, flags);
}

bool key_image_version(viewmodels::Controller &controller, const Coordinates &at, std::uint64_t &generation,
                       std::uint64_t &version)
{
    return controller.key_image_version(at, generation, version);
}

// The reload itself reports nothing: asking is the outcome.
bool reload_icons(viewmodels::Controller &controller, int flags)
{
    controller.reload_icons(flags);
    return true;
}

} // namespace tcv::vmcalls
