#pragma once
// Copy filters: the callback that every copy, restore, remap and extract of the profile store runs
// over the copied records, first to ask whether a page, controller or action survives, then to let
// it fit the survivor to the target.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "core/model/dom/action.h"
#include "core/model/dom/address.h"
#include "core/model/dom/page.h"

namespace tcv::profiles {

class Storage;

struct Filter {
    // Even commands ask for consent, odd ones may change the record in place.
    enum command : std::int32_t {
        accept_page = 0,
        adjust_page = 1,
        accept_controller = 2,
        adjust_controller = 3,
        accept_action = 4,
        adjust_action = 5,
    };

    // The alternative's index equals the command.
    using target_t = std::variant<const tcv::dom::Profile *, tcv::dom::Profile *, const tcv::dom::Controller *,
                                  tcv::dom::Controller *, const tcv::dom::Action *, tcv::dom::Action *>;

    tcv::Address address;
    std::int32_t depth = 0;       // folder level: 0 for a page of the list or the default page
    std::uint64_t page_index = 0; // position in the source's page list; for accept_page only
    target_t target;
};

// Answers the command for the record; an empty function accepts everything and changes nothing.
using filter_cb_t = std::function<bool(Filter::command, const Filter &)>;

// Fits copies to the model: its page rule, controller kinds, grid sizes and supported actions.
filter_cb_t make_device_model_filter(const std::string &model);

// Keeps exactly one back-to-parent action, at column 0, row 0 of the key grid, on every folder page
// and none elsewhere. New ones are made by the store's action factory.
filter_cb_t make_back_to_parent_fixup_filter(std::shared_ptr<Storage> storage);

// Both filters must accept; both may adjust. Command values above 5 answer false.
filter_cb_t make_composition_filter(filter_cb_t first, filter_cb_t second);

// Filters the page's controllers and actions, then its folder pages at depth + 1, in place.
void filter_profile_tree(tcv::dom::Profile &page, const std::string &device_id, std::int32_t depth,
                         const filter_cb_t &filter);

// False when the action itself is refused; otherwise it is adjusted and its children filtered.
bool filter_action(tcv::dom::Action &action, const tcv::Address &address, std::int32_t depth,
                   const filter_cb_t &filter);

// Child i gets the parent's address with i appended (i counts the children before filtering).
void filter_child_actions(tcv::dom::Action &action, const tcv::Address &address, std::int32_t depth,
                          const filter_cb_t &filter);

} // namespace tcv::profiles
