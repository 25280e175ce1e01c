#pragma once
// The calls that the core's profile, page and action operations make on a device view model and
// on its controller view models. Each is one small function so that these operations do not
// depend on how the view models are put together. A device without a view model has no entry,
// and none of these is reached for it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QPixmap>

#include "core/model/dom/action.h"
#include "core/model/dom/address.h"
#include "core/model/dom/coordinates.h"
#include "core/base/util/uuid.h"
#include "core/engine/viewmodels/displayed_location.h"

class TCVAction0;

namespace tcv::profiles {
struct Stash;
}
namespace tcv::viewmodels {
class Device;
class Controller;
} // namespace tcv::viewmodels

namespace tcv::vmcalls {

// ---- Device view model ----

viewmodels::DisplayedLocation displayed_location(const viewmodels::Device &device);
bool switch_to_profile(viewmodels::Device &device, const uuids::uuid &page, int argument);
bool in_temporary_profile(const viewmodels::Device &device);
uuids::uuid find_profile_for_application(const viewmodels::Device &device, const std::string &app);
uuids::uuid add_page(viewmodels::Device &device, const uuids::uuid &umbrella, int position);
uuids::uuid clone_page(viewmodels::Device &device, int index);
uuids::uuid restore_page(viewmodels::Device &device, const std::shared_ptr<profiles::Stash> &stash,
                         const uuids::uuid &umbrella, int position);
bool remove_page(viewmodels::Device &device, int index);
bool restore_action(viewmodels::Device &device, const std::shared_ptr<profiles::Stash> &stash,
                    const Address &address, bool pin);
void for_each_action(viewmodels::Device &device, const std::function<void(const std::shared_ptr<TCVAction0> &)> &visit);
std::weak_ptr<TCVAction0> find_action(viewmodels::Device &device,
                                      const std::function<bool(const std::shared_ptr<TCVAction0> &)> &predicate);
// The device's controller view model of the kind, or null.
viewmodels::Controller *controller(viewmodels::Device &device, int kind);

// ---- Controller view model ----

int kind(const viewmodels::Controller &controller);
// The controller's own address: device id and the uuid of the page it displays.
Address address(const viewmodels::Controller &controller);
// Columns and rows of the controller's grid.
std::pair<int, int> dimensions(const viewmodels::Controller &controller);
bool create_action(viewmodels::Controller &controller, const std::string &action_id, const Coordinates &at,
                   std::optional<dom::Action> prepared);
bool delete_action(viewmodels::Controller &controller, const Address &address);
bool move_action(viewmodels::Controller &controller, const Address &from, const Address &to);
std::shared_ptr<TCVAction0> action_at(viewmodels::Controller &controller, const Coordinates &at);
QPixmap pixmap(viewmodels::Controller &controller, const Coordinates &at, int flags, int state);
QImage key_image(viewmodels::Controller &controller, const Coordinates &at, int flags);
bool key_image_version(viewmodels::Controller &controller, const Coordinates &at, std::uint64_t &generation,
                       std::uint64_t &version);
bool reload_icons(viewmodels::Controller &controller, int flags);

} // namespace tcv::vmcalls
