#pragma once
// Nesting the folders of a profile under the pages that open them, shared by the readers of all
// profile formats.

#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/model/dom/page.h"
#include "core/base/util/uuid.h"

namespace tcv::dom::profile {

// Pages and folders read from disk and not yet placed in the profile's tree.
using LoadedPages = std::unordered_map<uuids::uuid, Profile>;

inline constexpr const char folder_action_id[] = "com.orvane.tactiva.profile.openchild";

// The controller kinds of a page and the positions of a controller in the fixed order in which
// the readers visit them (kind; then row, then column), so that a profile reads the same way every
// time.
std::vector<tcv::Controller> ordered_kinds(const Profile &page);
std::vector<tcv::Coordinates> ordered_positions(const Controller &controller);

// Looks at the folder actions directly on the page's controllers: an action whose folder is not
// among the loaded pages, or that opens a folder a second time, is removed with a warning; every
// other opened folder moves from the loaded pages into the page's folders. Then the same for each
// folder of the page. A folder more than limits::folder_depth folders below the page is not
// attached (a warning; it stays among the loaded pages and its folder action stays). Warnings name
// `function`.
void attach_folders(Profile &page, LoadedPages &loaded, std::string_view function);

// A folder that only folder actions inside containers (multi-actions, stacks) open is still part
// of the profile: each such folder still among the loaded pages moves below the page holding the
// container, and its own folders follow as attach_folders places them. Folder actions inside
// containers are never removed. Runs through the page's folders too, with the same depth bound.
void attach_container_folders(Profile &page, LoadedPages &loaded, std::string_view function);

// Gives every action of the page, at every depth, its current type identifier.
void rename_legacy_actions(Profile &page);

} // namespace tcv::dom::profile
