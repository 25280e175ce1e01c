#include <exception>

#include "core/model/dom/action_tree.h"
#include "core/model/dom/folder_link.h"
#include "core/base/logging/logging.h"
#include "core/model/profiles/images.h"
#include "core/model/profiles/stash_clone.h"
#include "core/model/profiles/storage.h"
#include "core/model/profiles/store_log.h"
#include "core/base/util/path_checks.h"
#include "core/base/util/temp_paths.h"

namespace fs = std::filesystem;

namespace tcv::profiles {
namespace {

using namespace store_log;

constexpr const char folder_action_type[] = "com.orvane.tactiva.profile.openchild";

void visit_page_tree_images(tcv::dom::Profile &page, const details::image_path_callback_t &callback)
{
    details::visit_profile_images(page, callback);
    for (auto &[uuid, child] : page.children)
        visit_page_tree_images(child, callback);
}

void visit_stash_images(Stash &stash, const details::image_path_callback_t &callback)
{
    if (stash.action)
        details::visit_action_images(*stash.action, callback);
    if (stash.profile)
        visit_page_tree_images(*stash.profile, callback);
}

// Content from outside may name any file of the machine; a stash of it keeps only the images
// that came with that content.
void drop_images_outside(Stash &stash, const fs::path &root)
{
    visit_stash_images(stash, [&root](fs::path &image) {
        if (tcv::is_inside_for_removal(image, root))
            return;
        logging::log(1, module_name, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "file: '{}' target: '{}' error: '{}'", image.string(), root.string(),
                     "outside the folder of the stored content");
        image.clear();
    });
}

// Copies the images of the stashed records into a folder of the stash's own. Without that
// folder the records keep the store's paths.
void copy_images_into_stash(Stash &stash)
{
    try {
        stash.images_folder = tcv::make_temp_directory();
    } catch (const std::exception &e) {
        logging::log(1, module_name, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "Stash keeps the store's images, no folder of its own: {}", e.what());
        return;
    }
    if (stash.action)
        details::store_action_images(*stash.action, stash.images_folder);
    if (stash.profile)
        details::store_profile_images(*stash.profile, stash.images_folder);
}

} // namespace

std::shared_ptr<Stash> Storage::store_action(const tcv::Address &address, bool with_images) const
{
    const tcv::dom::Action *action = get_action(address);
    if (!action) {
        warn(__PRETTY_FUNCTION__, "Action not found at %s", tcv::to_string(address).c_str());
        return {};
    }
    auto stash = make_owning_stash();
    stash->source_address = address;
    stash->action = *action;
    if (tcv::is_folder_action_id(action->UUID)) {
        const uuids::uuid child = tcv::folder_profile_uuid(*action);
        if (!child.is_nil())
            if (const auto location = locate_page(child, address.device_id))
                stash->profile = *location.page;
    }
    if (confine_images_to_root)
        drop_images_outside(*stash, root_folder);
    if (with_images)
        copy_images_into_stash(*stash);
    return stash;
}

std::shared_ptr<Stash> Storage::store_profile(const tcv::Address &address, bool with_images) const
{
    const auto location = locate_page(address.page, address.device_id);
    if (!location)
        return {};
    auto stash = make_owning_stash();
    stash->source_address = address;
    stash->profile = *location.page;
    // Only the page's images are the store's: the folder action that opens it is made here.
    if (confine_images_to_root)
        drop_images_outside(*stash, root_folder);
    if (with_images)
        copy_images_into_stash(*stash);
    stash->action = make_default_action(folder_action_type);
    tcv::set_folder_profile_uuid(*stash->action, location.page->UUID);
    return stash;
}

std::optional<tcv::dom::Action> Storage::extract_action(const tcv::Address &address,
                                                        const std::shared_ptr<Stash> &stash, options_t options,
                                                        const filter_cb_t &filter) const
{
    const auto location = locate_page(address.page);
    if (!location) {
        warn(__PRETTY_FUNCTION__, "Target profile not found '%s'", uuids::to_string(address.page).c_str());
        return std::nullopt;
    }
    clone::Config config = stash_clone_config(*location.umbrella, *stash, options, filter);
    config.path = location.page->folder;
    config.depth = location.page->parent.is_nil() ? 0 : 1;
    return clone::clone_action(stash->action.value(), address, action_clone_config(config, stash->action.value()));
}

} // namespace tcv::profiles
