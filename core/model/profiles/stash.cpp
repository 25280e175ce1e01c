#include "core/model/profiles/stash.h"

#include <system_error>

namespace tcv::profiles {

std::shared_ptr<Stash> make_owning_stash()
{
    return std::shared_ptr<Stash>(new Stash, [](Stash *stash) {
        if (!stash->images_folder.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(stash->images_folder, ec);
        }
        delete stash;
    });
}

} // namespace tcv::profiles
