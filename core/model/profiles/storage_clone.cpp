#include "core/model/profiles/storage.h"

namespace tcv::profiles {

std::filesystem::path Storage::image_source_folder() const
{
    return confine_images_to_root ? root_folder : std::filesystem::path();
}

} // namespace tcv::profiles
