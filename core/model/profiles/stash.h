#pragma once
// A snapshot of one action or one page taken out of the profile store, with private copies of the
// images it uses. Stashes are shared through std::shared_ptr and never changed once filled.

#include <filesystem>
#include <memory>
#include <optional>

#include "core/model/dom/action.h"
#include "core/model/dom/address.h"
#include "core/model/dom/page.h"

namespace tcv::profiles {

struct Stash {
    // Where the stashed action stood; for a page stash only the device id and page matter.
    tcv::Address source_address;
    // For a page stash, a folder action that opens the page; absent in a device's page template.
    std::optional<tcv::dom::Action> action;
    // The page a stashed folder action opens, or the stashed page, with its folder pages.
    std::optional<tcv::dom::Profile> profile;
    // Private folder with the copies of the images the records name; empty when there is none.
    std::filesystem::path images_folder;
};

// A stash that owns its images folder: the folder, with everything in it, is removed when the
// last owner lets go (removal errors are ignored).
std::shared_ptr<Stash> make_owning_stash();

} // namespace tcv::profiles
