#include "core/model/profiles/stash_clone.h"

#include <system_error>

#include "core/model/profiles/images.h"

namespace tcv::profiles {

clone::Config stash_clone_config(const tcv::dom::Umbrella &umbrella, const Stash &stash, options_t options,
                                 const filter_cb_t &filter)
{
    clone::Config config;
    config.device_id = umbrella.Device.UUID;
    config.device_model = umbrella.Device.Model;
    config.options = options;
    config.filter = filter;
    config.image_source_folder = stash.images_folder;
    return config;
}

clone::Config action_clone_config(const clone::Config &config, const tcv::dom::Action &action)
{
    clone::Config result = config;
    if (result.options.test(fresh_image_names_bit))
        return result;
    const std::filesystem::path images = config.path / "Images";
    bool taken = false;
    tcv::dom::Action copy = action;
    details::visit_action_images(copy, [&](std::filesystem::path &image) {
        std::error_code ec;
        taken = taken || std::filesystem::exists(std::filesystem::symlink_status(images / image.filename(), ec));
    });
    if (taken)
        result.options.set(fresh_image_names_bit);
    return result;
}

} // namespace tcv::profiles
