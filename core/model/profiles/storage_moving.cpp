#include <array>
#include <memory>
#include <utility>

#include "core/base/logging/logging.h"
#include "core/model/profiles/images.h"
#include "core/model/profiles/stash_steps.h"
#include "core/model/profiles/storage.h"
#include "core/model/profiles/store_log.h"

namespace tcv::profiles {
namespace {

using namespace store_log;

using stash_ptr = std::shared_ptr<Stash>;

void warn_failed_move(const char *function)
{
    logging::log(1, module_name, function, logging::msg_type::text,
                 "Failed to move action. Expect TA to have problems.");
}

// Moves work on the actions placed on controllers; a path into container actions is dropped.
tcv::Address placed(const tcv::Address &address)
{
    tcv::Address result = address;
    result.path.clear();
    return result;
}

bool has_position(const tcv::Address &address)
{
    return address.coordinates.column >= 0 && address.coordinates.row >= 0;
}

// Within one page the records change places as they are: their images already live in that page's
// folder, and a folder action's page stays where it is.
bool move_on_page(Storage &store, const tcv::Address &from, const tcv::Address &to)
{
    return store.update_controller_value(from.page, from.controller, [&](tcv::dom::Controller &controller) {
        auto &actions = controller.Actions;
        const auto a = actions.find(from.coordinates);
        const auto b = actions.find(to.coordinates);
        if (a == actions.end() && b == actions.end())
            return false;
        if (from.coordinates == to.coordinates)
            return true;
        if (a != actions.end() && b != actions.end()) {
            std::swap(a->second, b->second);
            return true;
        }
        auto node = actions.extract(a != actions.end() ? a : b);
        node.key() = a != actions.end() ? to.coordinates : from.coordinates;
        actions.insert(std::move(node));
        return true;
    });
}

bool page_tree_names_images(tcv::dom::Profile page)
{
    bool found = false;
    details::visit_profile_images(page, [&found](std::filesystem::path &) { found = true; });
    for (auto &[uuid, folder] : page.children)
        found = page_tree_names_images(std::move(folder)) || found;
    return found;
}

// A stash that kept the store's own image paths (it could not make its images folder) would lose
// them when the action is deleted.
bool holds_own_images(const Stash &stash)
{
    if (!stash.images_folder.empty())
        return true;
    bool found = false;
    auto action = *stash.action;
    details::visit_action_images(action, [&found](std::filesystem::path &) { found = true; });
    return !found && !(stash.profile && page_tree_names_images(*stash.profile));
}

bool holds(const Storage &store, const tcv::Address &place, const stash_ptr &own)
{
    const auto *action = store.get_action(place);
    return action && own && action->ActionID == own->action->ActionID;
}

// After a failed move each place gets its own action back from the stashes: whatever stands there
// instead is removed, then the missing originals are restored. A second round lets an action come
// back once the page it stood on has been restored with a folder action.
void put_back(Storage &store, const tcv::Address &from, const stash_ptr &a, const tcv::Address &to,
              const stash_ptr &b)
{
    const std::array<std::pair<const tcv::Address &, const stash_ptr &>, 2> places{{{from, a}, {to, b}}};
    for (const auto &[place, own] : places)
        if (store.get_action(place) && !holds(store, place, own))
            steps::delete_action(store, place);
    for (int round = 0; round < 2; ++round)
        for (const auto &[place, own] : places)
            if (own && !store.get_action(place))
                steps::restore_action(store, place, own);
    for (const auto &[place, own] : places)
        if (own && !holds(store, place, own))
            logging::log(0, module_name, __PRETTY_FUNCTION__, logging::msg_type::text,
                         "Failed to put back action {} at {}", own->action->ActionID,
                         tcv::to_string(place));
}

bool move_between_pages(Storage &store, const tcv::Address &from, const tcv::Address &to)
{
    const bool has_a = store.get_action(from) != nullptr;
    const bool has_b = store.get_action(to) != nullptr;
    if (!has_a && !has_b)
        return false;

    stash_ptr a, b;
    if (has_a)
        a = steps::store_action(store, from, true);
    if (has_b)
        b = steps::store_action(store, to, true);
    if ((has_a && (!a || !holds_own_images(*a))) || (has_b && (!b || !holds_own_images(*b)))) {
        warn_failed_move(__PRETTY_FUNCTION__);
        return false;
    }

    const bool moved = (!a || steps::delete_action(store, from)) && (!b || steps::delete_action(store, to)) &&
                       (!b || steps::restore_action(store, from, b)) && (!a || steps::restore_action(store, to, a));
    if (moved)
        return true;
    warn_failed_move(__PRETTY_FUNCTION__);
    put_back(store, from, a, to, b);
    return false;
}

} // namespace

bool Storage::move_action(const tcv::Address &from, const tcv::Address &to)
{
    if (from.controller != to.controller)
        return false;
    // A negative position has no manifest key: an action moved there would not be read back.
    if (!has_position(from) || !has_position(to))
        return false;
    if (from.page == to.page)
        return move_on_page(*this, placed(from), placed(to));
    return move_between_pages(*this, placed(from), placed(to));
}

} // namespace tcv::profiles
