#pragma once
// Clone settings for putting the records of a stash into a profile of the store.

#include "core/model/dom/umbrella.h"
#include "core/model/profiles/clone.h"
#include "core/model/profiles/stash.h"

namespace tcv::profiles {

// The device of the profile, the caller's options and filter; path and depth are left to the
// caller. A stash with a folder of its own names only images in that folder, so copies may take
// images from there only: whatever a stash of imported content referred to elsewhere stays out.
clone::Config stash_clone_config(const tcv::dom::Umbrella &umbrella, const Stash &stash, options_t options,
                                 const filter_cb_t &filter);

// The settings for copying the action into the folder of the page at config.path. Copies never
// overwrite, so an image whose name is already taken in that page's image folder would leave the
// copy naming the other file, and two actions would share it: then every image gets a fresh name.
clone::Config action_clone_config(const clone::Config &config, const tcv::dom::Action &action);

} // namespace tcv::profiles
