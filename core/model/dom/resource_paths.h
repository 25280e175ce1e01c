#pragma once
// The image references of a profile: made absolute after reading, and checked when the profile
// comes from outside the user's own store.

#include <filesystem>

#include "core/model/dom/umbrella.h"

namespace tcv::dom {

// Where a profile folder being read comes from. Content from outside (an imported bundle, a
// package, an action file) may name any path; only references inside its own folder are kept.
enum class ContentOrigin { user_store, outside };

// True when the reference, with links followed and dot components resolved, lies strictly inside
// the folder. Never throws: a path that cannot be resolved is not inside.
bool is_contained_resource(const std::filesystem::path &folder, const std::filesystem::path &reference) noexcept;

// Clears every image reference (backgrounds, page icons, controller backgrounds, state images and
// dial images, at every depth) that is not contained in the folder it belongs to: the profile
// folder for "Backgrounds", the page's own folder for the rest. Each cleared reference is logged.
void drop_outside_resources(Umbrella &umbrella);

} // namespace tcv::dom

namespace tcv::dom::profile {

// Joins every non-empty image reference to its folder (the profile folder for "Backgrounds", the
// page's own folder for the rest); an absolute reference stays as it is.
void resolve_resource_paths(Umbrella &umbrella);

} // namespace tcv::dom::profile
