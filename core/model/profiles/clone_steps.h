#pragma once
// The steps of the clone engine, shared by its source files; callers use clone.h.

#include <filesystem>
#include <vector>

#include "core/model/dom/action.h"
#include "core/model/dom/page.h"
#include "core/model/dom/umbrella.h"
#include "core/model/profiles/clone.h"

namespace tcv::profiles::clone::details {

// Identifiers. Each works on the whole tree: folder pages and child actions included.

// Nil page uuids and nil action unique ids become fresh ones.
void assign_missing_uuids(tcv::dom::Profile &page);
void assign_missing_uuids(tcv::dom::Action &action);
// Enters a fresh uuid for every page uuid and action unique id; the records stay unchanged.
void assign_new_uuids(const tcv::dom::Profile &page, uuid_map_t &map);
void assign_new_uuids(const tcv::dom::Action &action, uuid_map_t &map);
// Replaces mapped page uuids, parent links and action unique ids (clearing the permanent id), and
// re-keys the folder pages under their new uuids.
void apply_uuid_map(tcv::dom::Profile &page, const uuid_map_t &map);
void apply_uuid_map(tcv::dom::Action &action, const uuid_map_t &map);
// Points folder actions and profile-switch actions that name a mapped uuid at the new one.
void remap_page_references(tcv::dom::Profile &page, const uuid_map_t &map);
void remap_page_references(tcv::dom::Action &action, const uuid_map_t &map);

// Every page of the tree gets base / its upper-case uuid, folder pages beside their parent.
void assign_page_paths(tcv::dom::Profile &page, const std::filesystem::path &base);

// Points the reference at its destination in the target folder and plans the copy. A source that
// lies outside the context's image source folder (when one is set) is dropped: the reference
// becomes empty.
void plan_image_relocation(std::filesystem::path &reference, const std::filesystem::path &target_folder,
                           bool fresh, CloneContext &context);
// Copies without overwriting; false after a logged warning.
bool copy_planned_file(const std::filesystem::path &source, const std::filesystem::path &destination);

// The folders and manifests a call created, in creation order.
using created_list_t = std::vector<std::filesystem::path>;

// Creates the missing folders of the path, recording each one it creates.
bool create_directories_tracked(created_list_t &created, const std::filesystem::path &path);
// Writes the page tree's folders and manifests.
bool store_profile_tree(const tcv::dom::Profile &page, options_t options, created_list_t &created);
// Writes the profile's folders and manifest, then its pages.
bool store_umbrella_tree(const tcv::dom::Umbrella &umbrella, options_t options, created_list_t &created);
// Removes what the call created, last first, one path at a time; errors are ignored.
void rollback(const created_list_t &created);

} // namespace tcv::profiles::clone::details
