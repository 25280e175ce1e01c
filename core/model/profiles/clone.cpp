#include "core/model/profiles/clone.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "core/model/dom/action_tree.h"
#include "core/model/dom/folder_link.h"
#include "core/base/logging/logging.h"
#include "core/model/profiles/clone_steps.h"
#include "core/model/profiles/storage.h"

namespace fs = std::filesystem;

namespace tcv::profiles::clone {
namespace {

using details::created_list_t;

// Folder actions on the page's own controllers must open a folder page of the copy; deeper folder
// pages are left as they are. A folder page that no folder action of the page opens any more
// goes. A folder action inside a container still keeps its folder page: dropping that page would
// lose the user's folder and leave the action pointing nowhere.
void keep_folders_consistent(tcv::dom::Profile &page)
{
    auto is_folder_action = [](const tcv::dom::Action &action) { return tcv::is_folder_action_id(action.UUID); };
    for (auto &[kind, controller] : page.Controllers)
        std::erase_if(controller.Actions, [&](const auto &entry) {
            return is_folder_action(entry.second) && !page.children.contains(tcv::folder_profile_uuid(entry.second));
        });

    std::unordered_set<uuids::uuid> opened;
    tcv::visit_page_actions(page, [&](tcv::dom::Action &action) {
        if (is_folder_action(action))
            opened.insert(tcv::folder_profile_uuid(action));
        return false;
    });
    std::erase_if(page.children, [&](const auto &entry) { return !opened.contains(entry.first); });
}

tcv::dom::Profile clone_profile_tree(const tcv::dom::Profile &source, CloneContext &context, std::int32_t depth,
                                     const fs::path &base, options_t options, const filter_cb_t &filter)
{
    tcv::dom::Profile copy = source;
    copy.parent = {};
    filter_profile_tree(copy, context.device_id, depth, filter);
    keep_folders_consistent(copy);
    details::assign_missing_uuids(copy);
    if (options.test(fresh_uuids_bit)) {
        details::assign_new_uuids(copy, context.uuid_map);
        details::apply_uuid_map(copy, context.uuid_map);
    }
    details::remap_page_references(copy, context.uuid_map);
    details::assign_page_paths(copy, base);
    prepare_images_relocation_for_profile_tree(copy, options, context);
    return copy;
}

uuids::uuid copied_uuid(const uuids::uuid &old, const CloneContext &context)
{
    const auto it = context.uuid_map.find(old);
    return it == context.uuid_map.end() ? old : it->second;
}

// The copy opens on the copy of the source's current page; when that page was not copied, on
// the first page of the copy.
void set_current_page(tcv::dom::Umbrella &copy, const uuids::uuid &source_current, const CloneContext &context)
{
    const auto &pages = copy.Pages.Pages;
    copy.Pages.Current = copied_uuid(source_current, context);
    if (std::find(pages.begin(), pages.end(), copy.Pages.Current) == pages.end())
        copy.Pages.Current = pages.empty() ? uuids::uuid() : pages.front();
}

tcv::dom::Umbrella clone_umbrella_tree(const tcv::dom::Umbrella &source, CloneContext &context, const fs::path &base,
                                       options_t options, const filter_cb_t &filter)
{
    // Older manifests' image names are not trusted to be unique in one folder.
    if (source.needs_conversion)
        options.set(fresh_image_names_bit);

    const uuids::uuid old = source.UUID.is_nil() ? uuids::random_uuid() : source.UUID;
    uuids::uuid uuid = old;
    if (options.test(fresh_umbrella_uuid_bit))
        uuid = context.uuid_map.try_emplace(old, uuids::random_uuid()).first->second;

    tcv::dom::Umbrella copy;
    copy.UUID = uuid;
    copy.Name = source.Name;
    copy.Pages.Default = source.Pages.Default;
    copy.Backgrounds = source.Backgrounds;
    copy.AppIdentifier = source.AppIdentifier;
    copy.ReadOnly = source.ReadOnly;
    copy.InstalledByPluginUUID = source.InstalledByPluginUUID;
    copy.PreconfiguredName = source.PreconfiguredName;
    copy.folder = base / (uuids::to_upper_string(uuid) + ".taProfile");
    copy.Device.UUID = context.device_id;
    copy.Device.Model = context.device_model;

    const bool fresh_names = options.test(fresh_image_names_bit);
    const fs::path images = copy.folder / "Images";
    for (auto &[kind, background] : copy.Backgrounds) {
        if (background.empty())
            continue;
        fs::path reference = background;
        details::plan_image_relocation(reference, images, fresh_names, context);
        background = reference.string();
    }
    // Empty entries, and those whose image was refused, are left out.
    std::erase_if(copy.Backgrounds, [](const auto &entry) { return entry.second.empty(); });

    const fs::path pages_base = copy.folder / pages_folder_name();
    auto copy_page = [&](const tcv::dom::Profile &page) {
        auto page_copy = clone_profile_tree(page, context, 0, pages_base, options, filter);
        const auto page_uuid = page_copy.UUID;
        copy.Pages.profiles.try_emplace(page_uuid, std::move(page_copy));
        return page_uuid;
    };

    const auto &source_pages = source.Pages.profiles;
    for (std::size_t k = 0; k < source.Pages.Pages.size(); ++k) {
        const auto found = source_pages.find(source.Pages.Pages[k]);
        if (found == source_pages.end())
            continue;
        if (filter) {
            Filter record;
            record.address.device_id = context.device_id;
            record.address.page = found->first;
            record.page_index = k;
            record.target.emplace<Filter::accept_page>(&found->second);
            if (!filter(Filter::accept_page, record))
                continue;
        }
        copy.Pages.Pages.push_back(copy_page(found->second));
    }
    if (const auto found = source_pages.find(source.Pages.Default); found != source_pages.end())
        copy.Pages.Default = copy_page(found->second);

    set_current_page(copy, source.Pages.Current, context);
    return copy;
}

} // namespace

CloneContext::CloneContext(const Config &config)
    : device_id(config.device_id), device_model(config.device_model),
      image_source_folder(config.image_source_folder)
{
}

std::optional<tcv::dom::Action> clone_action(const tcv::dom::Action &action, const tcv::Address &address,
                                             const Config &config)
{
    CloneContext context(config);
    tcv::dom::Action copy = action;
    if (!filter_action(copy, address, static_cast<std::int32_t>(config.depth.value()), config.filter)) {
        logging::log(3, "core", __PRETTY_FUNCTION__, logging::msg_type::text, "cloning filtered out result action");
        return std::nullopt;
    }
    details::assign_missing_uuids(copy);
    if (config.options.test(fresh_uuids_bit)) {
        details::assign_new_uuids(copy, context.uuid_map);
        details::apply_uuid_map(copy, context.uuid_map);
    }
    details::remap_page_references(copy, context.uuid_map);
    prepare_images_relocation_for_action_tree(copy, config.path / "Images", config.options, context);
    execute_copy_file_plan(context);
    return copy;
}

std::optional<tcv::dom::Profile> clone_profile(const tcv::dom::Profile &page, const Config &config)
{
    CloneContext context(config);
    auto copy = clone_profile_tree(page, context, static_cast<std::int32_t>(config.depth.value()), config.path,
                                   config.options, config.filter);
    created_list_t created;
    if (!details::store_profile_tree(copy, config.options, created)) {
        logging::log(1, "core", __PRETTY_FUNCTION__, logging::msg_type::text, "saving umbrella tree to disk failed");
        details::rollback(created);
        return std::nullopt;
    }
    execute_copy_file_plan(context);
    return copy;
}

std::optional<tcv::dom::Umbrella> clone_umbrella(const tcv::dom::Umbrella &umbrella, const Config &config)
{
    CloneContext context(config);
    auto copy = clone_umbrella_tree(umbrella, context, config.path, config.options, config.filter);
    created_list_t created;
    if (!details::store_umbrella_tree(copy, config.options, created)) {
        logging::log(1, "core", __PRETTY_FUNCTION__, logging::msg_type::text, "saving umbrella tree to disk failed");
        details::rollback(created);
        return std::nullopt;
    }
    execute_copy_file_plan(context);
    return copy;
}

std::optional<std::vector<tcv::dom::Umbrella>> clone_umbrella_collection_impl(
    const std::unordered_map<uuids::uuid, tcv::dom::Umbrella> &umbrellas, uuid_map_t &uuid_map, const Config &config)
{
    CloneContext context(config);
    std::vector<tcv::dom::Umbrella> copies;
    copies.reserve(umbrellas.size());
    for (const auto &[uuid, umbrella] : umbrellas)
        copies.push_back(clone_umbrella_tree(umbrella, context, config.path, config.options, config.filter));

    // References to profiles copied later in the range were not in the map yet.
    for (auto &copy : copies)
        for (auto &[uuid, page] : copy.Pages.profiles)
            details::remap_page_references(page, context.uuid_map);

    created_list_t created;
    for (const auto &copy : copies) {
        if (!details::store_umbrella_tree(copy, config.options, created)) {
            logging::log(1, "core", __PRETTY_FUNCTION__, logging::msg_type::text, "saving collection to disk failed");
            details::rollback(created);
            return std::nullopt;
        }
    }
    execute_copy_file_plan(context);
    uuid_map = std::move(context.uuid_map);
    return copies;
}

} // namespace tcv::profiles::clone
