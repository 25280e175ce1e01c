#include "core/core/viewmodel_calls.h"

// The view model classes are not part of this build yet, so the core holds no device entries and
// nothing calls these. Each answers what the operations treat as "not there", so that an entry
// made before the view models arrive can never be taken for a success.

namespace tcv::vmcalls {

viewmodels::DisplayedLocation displayed_location(const viewmodels::Device &) { return {}; }
bool switch_to_profile(viewmodels::Device &, const uuids::uuid &, int) { return false; }
bool in_temporary_profile(const viewmodels::Device &) { return false; }
uuids::uuid find_profile_for_application(const viewmodels::Device &, const std::string &) { return {}; }
uuids::uuid add_page(viewmodels::Device &, const uuids::uuid &, int) { return {}; }
uuids::uuid clone_page(viewmodels::Device &, int) { return {}; }
uuids::uuid restore_page(viewmodels::Device &, const std::shared_ptr<profiles::Stash> &, const uuids::uuid &, int)
{
    return {};
}
bool remove_page(viewmodels::Device &, int) { return false; }
bool restore_action(viewmodels::Device &, const std::shared_ptr<profiles::Stash> &, const Address &, bool)
{
    return false;
}
void for_each_action(viewmodels::Device &, const std::function<void(const std::shared_ptr<TCVAction0> &)> &) {}
std::weak_ptr<TCVAction0> find_action(viewmodels::Device &,
                                      const std::function<bool(const std::shared_ptr<TCVAction0> &)> &)
{
    return {};
}
viewmodels::Controller *controller(viewmodels::Device &, int) { return nullptr; }

int kind(const viewmodels::Controller &) { return 0; }
Address address(const viewmodels::Controller &) { return {}; }
std::pair<int, int> dimensions(const viewmodels::Controller &) { return {0, 0}; }
bool create_action(viewmodels::Controller &, const std::string &, const Coordinates &, std::optional<dom::Action>)
{
    return false;
}
bool delete_action(viewmodels::Controller &, const Address &) { return false; }
bool move_action(viewmodels::Controller &, const Address &, const Address &) { return false; }
std::shared_ptr<TCVAction0> action_at(viewmodels::Controller &, const Coordinates &) { return {}; }
QPixmap pixmap(viewmodels::Controller &, const Coordinates &, int, int) { return {}; }
QImage key_image(viewmodels::Controller &, const Coordinates &, int) { return {}; }
bool key_image_version(viewmodels::Controller &, const Coordinates &, std::uint64_t &, std::uint64_t &)
{
    return false;
}
bool reload_icons(viewmodels::Controller &, int) { return false; }

} // namespace tcv::vmcalls
