#include "core/profiles/stash_steps.h"

#include <exception>
#include <system_error>
#include <vector>

#include "core/dom/action_tree.h"
#include "core/dom/folder_link.h"
#include "core/dom/profile_folder.h"
#include "core/logging/logging.h"
#include "core/profiles/clone.h"
#include "core/profiles/images.h"
#include "core/util/path_checks.h"
#include "core/util/temp_paths.h"

namespace fs = std::filesystem;

namespace tcv::profiles::steps {
namespace {

constexpr const char module_name[] = "Profiles";
constexpr const char images_folder_name[] = "Images";

// Image references of the store may name any file; only the page's own images are removed.
void delete_page_images(tcv::dom::Action &action, const fs::path &page_folder)
{
    const fs::path images = page_folder / images_folder_name;
    details::visit_action_images(action, [&images](fs::path &image) {
        if (!tcv::is_inside_for_removal(image, images))
            return;
        std::error_code ec;
        fs::remove(image, ec);
    });
}

void delete_folder_page(tcv::dom::Profile &page, const uuids::uuid &child)
{
    const auto it = page.children.find(child);
    if (it == page.children.end())
        return;
    std::vector<fs::path> folders;
    tcv::profiles::visit_profile_tree(it->second, [&folders](const tcv::dom::Profile &each) {
        folders.push_back(each.folder);
    });
    for (const auto &folder : folders) {
        if (folder.empty())
            continue;
        std::error_code ec;
        fs::remove_all(folder, ec);
        if (ec)
            logging::log(1, module_name, __PRETTY_FUNCTION__, logging::msg_type::text,
                         "Failed deleting profile '{}': {}", folder.string(), ec.message());
    }
    page.children.erase(it);
}

bool remove_action_at(tcv::dom::Profile &page, tcv::Controller kind, const tcv::Coordinates &position)
{
    const auto controller = page.Controllers.find(kind);
    if (controller == page.Controllers.end())
        return false;
    const auto it = controller->second.Actions.find(position);
    if (it == controller->second.Actions.end())
        return false;
    delete_page_images(it->second, page.folder);
    if (tcv::is_folder_action_id(it->second.UUID))
        delete_folder_page(page, tcv::folder_profile_uuid(it->second));
    controller->second.Actions.erase(it);
    return true;
}

} // namespace

std::shared_ptr<Stash> store_action(const Storage &store, const tcv::Address &address, bool with_images)
{
    const auto *action = store.get_action(address);
    if (!action) {
        logging::log(1, module_name, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "Action not found at {}", tcv::to_string(address));
        return {};
    }
    auto stash = make_owning_stash();
    stash->source_address = address;
    stash->action = *action;
    if (tcv::is_folder_action_id(action->UUID)) {
        const auto child = tcv::folder_profile_uuid(*action);
        if (!child.is_nil())
            if (const auto location = store.locate_page(child, address.device_id))
                stash->profile = *location.page;
    }
    if (!with_images)
        return stash;
    try {
        stash->images_folder = tcv::make_temp_directory();
    } catch (const std::exception &) {
        return stash; // without a folder of its own the stash keeps the store's paths
    }
    details::store_action_images(*stash->action, stash->images_folder);
    if (stash->profile)
        details::store_profile_images(*stash->profile, stash->images_folder);
    return stash;
}

bool delete_action(Storage &store, const tcv::Address &address)
{
    return store.update_profile_value(address.page, [&](tcv::dom::Profile &page) {
        return remove_action_at(page, address.controller, address.coordinates);
    });
}

bool restore_action(Storage &store, const tcv::Address &address, const std::shared_ptr<Stash> &stash)
{
    const auto location = store.locate_page(address.page);
    if (!location)
        return false;
    const auto controller = location.page->Controllers.find(address.controller);
    if (controller == location.page->Controllers.end() || controller->second.Actions.contains(address.coordinates))
        return false;
    const tcv::dom::Action &stashed = stash->action.value();
    if (tcv::is_folder_action_id(stashed.UUID) != stash->profile.has_value())
        return false;

    const bool on_folder_page = !location.page->parent.is_nil();
    clone::Config config;
    config.device_id = location.umbrella->Device.UUID;
    config.device_model = location.umbrella->Device.Model;
    config.path = location.page->folder;
    config.depth = on_folder_page ? 1 : 0;
    auto action = clone::clone_action(stashed, address, config);
    if (!action)
        return false;

    if (stash->profile) {
        config.path = location.umbrella->folder / pages_folder_name();
        config.depth = on_folder_page ? 2 : 1;
        auto page = clone::clone_profile(*stash->profile, config);
        if (!page)
            return false;
        page->parent = location.page->UUID;
        tcv::set_folder_profile_uuid(*action, page->UUID);
        const uuids::uuid key = page->UUID;
        location.page->children.insert_or_assign(key, std::move(*page));
    }
    controller->second.Actions.emplace(address.coordinates, std::move(*action));
    return tcv::export_profile(*location.page, {});
}

} // namespace tcv::profiles::steps
