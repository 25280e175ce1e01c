#pragma once
// Stashing, removing and restoring one action, as moves and collectors need them.
//
// These stand in for Storage::store_action, Storage::delete_action and Storage::restore_action
// until the store has those members; each function is the one place that switches over to its
// member then, so that callers do not change.

#include <memory>

#include "core/dom/address.h"
#include "core/profiles/stash.h"
#include "core/profiles/storage.h"

namespace tcv::profiles::steps {

// A stash of the action at the address (its path is followed), with the folder pages of a folder
// action and, with images, private copies of every image they name. Empty, after a warning, when
// there is no action at the address.
std::shared_ptr<Stash> store_action(const Storage &store, const tcv::Address &address, bool with_images);

// Removes the top-level action at the address's coordinates with its images and, for a folder
// action, its folder pages, and writes the page. The address's path is not used.
bool delete_action(Storage &store, const tcv::Address &address);

// Places a copy of the stashed action (and of its folder pages) at a free top-level position,
// keeping every identity; its images are copied into the receiving pages' folders under the
// stash's file names. Writes the new folder pages and then the page.
bool restore_action(Storage &store, const tcv::Address &address, const std::shared_ptr<Stash> &stash);

} // namespace tcv::profiles::steps
