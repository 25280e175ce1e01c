// Page editing of the device view model and the automatic page-navigation keys: every edit goes
// through the profile store, puts the navigation keys of the profile back in order and shows the
// displayed page again so that the controller view models reload what changed.

#include <algorithm>
#include <unordered_set>

#include "core/base/logging/logging.h"
#include "core/model/profiles/clone_options.h"
#include "core/model/profiles/filter.h"
#include "core/model/profiles/storage.h"
#include "core/engine/viewmodels/controller.h"
#include "core/engine/viewmodels/device.h"
#include "devices/catalogue/model_info.h"

namespace tcv::viewmodels {

namespace {

constexpr std::string_view log_module = "tcv_viewmodels_device";
constexpr int log_warning = 1;

constexpr char next_identifier[] = "com.orvane.tactiva.page.next";
constexpr char previous_identifier[] = "com.orvane.tactiva.page.previous";

// The store's option bits for restoring pages and actions into a profile.
const tcv::options_t restore_options(6);

const char *navigation_identifier(bool previous) { return previous ? previous_identifier : next_identifier; }

void warn(const char *function, const char *message)
{
    logging::log(log_warning, log_module, function, logging::msg_type::text, "{}", message);
}

tcv::profiles::filter_cb_t copy_filter(const std::string &model, const std::shared_ptr<tcv::profiles::Storage> &store)
{
    return tcv::profiles::make_composition_filter(tcv::profiles::make_device_model_filter(model),
                                                  tcv::profiles::make_back_to_parent_fixup_filter(store));
}

void remove_navigation(tcv::profiles::Storage &store, const uuids::uuid &page, bool previous)
{
    const std::string identifier = navigation_identifier(previous);
    store.delete_actions(page, [&identifier](const tcv::dom::Action &action) { return action.UUID == identifier; });
}

// Where the n-th candidate of a navigation key lies: the next-page key fills the grid from the
// bottom-right corner up the columns leftwards, the previous-page key from the bottom-left corner
// up the columns rightwards.
tcv::Coordinates navigation_position(int i, int columns, int rows, bool previous)
{
    const int column_step = i / rows;
    const int row = rows - 1 - (i % rows);
    return {previous ? column_step : columns - 1 - column_step, row};
}

} // namespace

bool Device::has_page_navigation(const tcv::profiles::Storage &store, const uuids::uuid &page, bool previous)
{
    const auto location = store.locate_page(page);
    if (!location)
        return false;
    const auto keypad = location.page->Controllers.find(tcv::Controller::Keypad);
    if (keypad == location.page->Controllers.end())
        return false;
    const std::string identifier = navigation_identifier(previous);
    return std::any_of(keypad->second.Actions.begin(), keypad->second.Actions.end(),
                       [&identifier](const auto &entry) { return entry.second.UUID == identifier; });
}

void Device::add_page_navigation_action(const uuids::uuid &page, bool previous)
{
    const auto &group = tcv::hw::model_info(model).group(tcv::Controller::Keypad);
    if (group.kind != tcv::Controller::Keypad || group.columns <= 0 || group.rows <= 0)
        return;
    const auto location = profiles->locate_page(page);
    if (!location)
        return;
    const auto keypad = location.page->Controllers.find(tcv::Controller::Keypad);
    if (keypad == location.page->Controllers.end())
        return;

    const std::string identifier = navigation_identifier(previous);
    // Without the page actions' plug-in the store would place an untyped action, which no later
    // refresh recognises, so every refresh would fill one more key with it.
    if (!profiles->action_factory || profiles->make_default_action(identifier).UUID != identifier)
        return;

    std::unordered_set<tcv::Coordinates> occupied;
    for (const auto &[position, action] : keypad->second.Actions)
        occupied.insert(position);
    for (int i = 0; i < group.columns * group.rows; ++i) {
        const tcv::Coordinates position = navigation_position(i, group.columns, group.rows, previous);
        if (occupied.contains(position))
            continue;
        tcv::Address address;
        address.device_id = device_id;
        address.page = page;
        address.controller = tcv::Controller::Keypad;
        address.coordinates = position;
        profiles->create_new_action(address, identifier, std::nullopt);
        return;
    }
}

bool Device::add_or_remove_page_navigation(const uuids::uuid &umbrella)
{
    const auto keypad = controllers.find(tcv::Controller::Keypad);
    if (keypad == controllers.end() || !keypad->second || keypad->second->columns == 0 || keypad->second->rows == 0)
        return false;
    if (!profiles)
        return false;
    const tcv::dom::Umbrella *record = profiles->find_umbrella_record(umbrella);
    if (!record)
        return false;
    // A copy: each store edit below may rewrite the profile record.
    const std::vector<uuids::uuid> pages = record->Pages.Pages;
    const std::size_t n = pages.size();
    if (n == 0)
        return true;
    if (n == 1) {
        remove_navigation(*profiles, pages[0], true);
        remove_navigation(*profiles, pages[0], false);
        return true;
    }

    auto ensure = [this](const uuids::uuid &page, bool previous) {
        if (!has_page_navigation(*profiles, page, previous))
            add_page_navigation_action(page, previous);
    };
    remove_navigation(*profiles, pages.front(), true);
    ensure(pages.front(), false);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        ensure(pages[i], false);
        ensure(pages[i], true);
    }
    remove_navigation(*profiles, pages.back(), false);
    ensure(pages.back(), true);
    return true;
}

bool Device::update_displayed_page_navigation()
{
    return add_or_remove_page_navigation(displayed_umbrella());
}

void Device::refresh_page_navigation(const uuids::uuid &umbrella)
{
    if ((tcv::hw::model_info(model).flags & tcv::hw::model_flag::PageNavigationKeys) != 0)
        add_or_remove_page_navigation(umbrella);
}

bool Device::reshow_displayed_page()
{
    return switch_to_profile(displayed_page, 0);
}

uuids::uuid Device::add_page(const uuids::uuid &umbrella, size_t position)
{
    if (!profiles)
        return {};
    const uuids::uuid page = profiles->create_new_page(umbrella, position);
    if (page.is_nil())
        return {};
    refresh_page_navigation(umbrella);
    if (displayed_umbrella() == umbrella)
        reshow_displayed_page();
    return page;
}

uuids::uuid Device::clone_page(size_t position)
{
    const tcv::dom::Umbrella *displayed = displayed_profile(false);
    if (!displayed || position >= displayed->Pages.Pages.size())
        return {};
    const uuids::uuid umbrella = displayed->UUID;
    const uuids::uuid source = displayed->Pages.Pages[position];
    const uuids::uuid copy = profiles->clone_page(source, umbrella, position + 1, copy_filter(model, profiles));
    if (copy.is_nil())
        return {};
    refresh_page_navigation(umbrella);
    reshow_displayed_page();
    return copy;
}

bool Device::move_page(size_t from, size_t to)
{
    const tcv::dom::Umbrella *displayed = displayed_profile(false);
    if (!displayed)
        return false;
    const uuids::uuid umbrella = displayed->UUID;
    if (!profiles->move_page(umbrella, from, to))
        return false;
    refresh_page_navigation(umbrella);
    reshow_displayed_page();
    return true;
}

bool Device::remove_page(size_t position)
{
    const Resolved here = resolve(displayed_page);
    if (!here.umbrella || !here.top_page) {
        warn(__PRETTY_FUNCTION__, "Current Profile not found");
        return false;
    }
    // Copies: the records behind these pointers change with the edits below.
    const uuids::uuid umbrella = here.umbrella->UUID;
    const std::vector<uuids::uuid> order = here.umbrella->Pages.Pages;
    uuids::uuid shown = here.top_page->UUID;
    if (position >= order.size()) {
        warn(__PRETTY_FUNCTION__, "Page index out of range");
        return false;
    }

    if (order.size() > 1) {
        const uuids::uuid removed = order[position];
        if (shown == removed) {
            shown = position + 1 < order.size() ? order[position + 1] : order[position - 1];
            if (!switch_to_profile(shown, 0))
                return false;
        }
        if (!profiles->delete_profile(removed))
            return false;
        refresh_page_navigation(umbrella);
        return switch_to_profile(shown, 0);
    }

    // The profile's only page: the profile itself goes, and the device moves to another one.
    const auto records = profiles->devices(device_id);
    if (records.empty())
        return false;
    std::vector<uuids::uuid> candidates;
    for (const auto &[id, each] : records.front()->umbrellas)
        candidates.push_back(id);
    if (candidates.size() == 1) {
        const uuids::uuid created = profiles->create_new_umbrella(device_id, true);
        if (!created.is_nil())
            candidates.push_back(created);
    }
    const auto next = std::find_if(candidates.begin(), candidates.end(),
                                   [&umbrella](const uuids::uuid &id) { return id != umbrella; });
    if (next == candidates.end() || !switch_to_profile(*next, 0))
        return false;
    return profiles->delete_umbrella(umbrella);
}

uuids::uuid Device::clone_umbrella(const uuids::uuid &umbrella)
{
    if (!profiles)
        return {};
    return profiles->clone_umbrella(umbrella, device_id, copy_filter(model, profiles));
}

uuids::uuid Device::restore_page(const std::shared_ptr<tcv::profiles::Stash> &stash, const uuids::uuid &umbrella,
                                 size_t position)
{
    if (!profiles)
        return {};
    uuids::uuid page;
    if (!profiles->restore_page(stash, umbrella, position, page, restore_options, copy_filter(model, profiles)))
        return {};
    // The profile that received the page is the one whose keys may now be out of order, whether
    // or not the device shows it.
    refresh_page_navigation(umbrella);
    if (displayed_umbrella() == umbrella)
        reshow_displayed_page();
    return page;
}

bool Device::restore_action(const std::shared_ptr<tcv::profiles::Stash> &stash, const tcv::Address &address, bool pin)
{
    if (!profiles)
        return false;
    uuids::uuid restored_page;
    if (!profiles->restore_action(address, stash, restored_page, restore_options, copy_filter(model, profiles)))
        return false;
    const auto controller = controllers.find(address.controller);
    if (controller == controllers.end() || !controller->second)
        return true;
    if (pin)
        controller->second->pin_action(address);
    const auto location = profiles->locate_page(address.page);
    if (location && location.umbrella && location.umbrella->UUID == displayed_umbrella())
        controller->second->reload_action(address.coordinates);
    return true;
}

} // namespace tcv::viewmodels
