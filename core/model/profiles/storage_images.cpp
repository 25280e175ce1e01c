#include "core/model/profiles/storage.h"

#include "core/model/profiles/images.h"

namespace tcv::profiles {
namespace {

constexpr const char images_folder_name[] = "Images";

} // namespace

std::filesystem::path Storage::store_page_image(const uuids::uuid &page, const std::filesystem::path &image)
{
    const auto location = locate_page(page);
    if (!location)
        return {};
    return details::store_image(image, location.page->folder / images_folder_name, true);
}

std::filesystem::path Storage::store_umbrella_image(const uuids::uuid &umbrella,
                                                    const std::filesystem::path &image)
{
    const auto *record = find_umbrella_record(umbrella);
    if (!record)
        return {};
    return details::store_image(image, record->folder / images_folder_name, true);
}

} // namespace tcv::profiles
