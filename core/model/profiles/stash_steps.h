#pragma once
// Stashing, removing and restoring one action with the settings that moves and collectors use:
// stashes with images where asked, restores that keep every identity and take no filter.

#include <memory>

#include "core/model/dom/address.h"
#include "core/model/profiles/stash.h"
#include "core/model/profiles/storage.h"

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
