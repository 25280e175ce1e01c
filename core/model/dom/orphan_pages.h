#pragma once
// Page folders of a profile that nothing in it reaches.
//
// They are never deleted while a profile is read: a page that failed to read this time may be the
// one that reaches them, and a user may still want their content. When every page was read, each
// one is moved into "Orphans/<local date and time>/<profile folder name>/" beside the profile
// folder (the folder that holds the profiles, where no profile is named "Orphans"), from where it
// can be recovered by hand. When a page failed to read, they stay where they are.

#include <filesystem>
#include <string_view>

#include "core/model/dom/page_tree.h"
#include "core/base/util/uuid.h"

namespace tcv::dom::profile {

// Logs each orphan ("Prune orphaned page or folder ..." when it is moved aside) under `function`.
// Failures to move are logged and leave the folder in place; never throws.
void set_aside_orphans(const LoadedPages &orphans, const uuids::uuid &umbrella,
                       const std::filesystem::path &profile_folder, bool all_pages_read,
                       std::string_view function);

// The folder that receives the orphans of one read of the profile: a fresh one each time.
std::filesystem::path orphans_folder_for(const std::filesystem::path &profile_folder);

} // namespace tcv::dom::profile
