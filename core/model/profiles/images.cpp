#include "core/model/profiles/images.h"

#include <exception>
#include <string>

#include "core/base/logging/logging.h"
#include "core/base/util/base32.h"
#include "core/base/util/uuid.h"

namespace fs = std::filesystem;

namespace tcv::profiles::details {
namespace {

// Records hold image references as text; the callback works on paths.
void visit_reference(std::string &reference, const image_path_callback_t &callback)
{
    if (reference.empty())
        return;
    fs::path path = reference;
    callback(path);
    reference = path.string();
}

image_path_callback_t storing_into(const fs::path &target_folder)
{
    return [target_folder](fs::path &image) { image = store_image(image, target_folder, true); };
}

} // namespace

fs::path make_fresh_image_name(const fs::path &source)
{
    std::string name;
    tcv::base32_encode(uuids::random_uuid().as_bytes(), name, true);
    fs::path result = name;
    result.replace_extension(source.extension());
    return result;
}

fs::path store_image(const fs::path &image, const fs::path &target_folder, bool fresh_name)
{
    if (image.empty())
        return {};
    try {
        const fs::path target = target_folder / (fresh_name ? make_fresh_image_name(image) : image.filename());
        fs::create_directories(target_folder);
        fs::copy_file(image, target, fs::copy_options::none);
        return target;
    } catch (const std::exception &e) {
        logging::log(1, "Profiles", __PRETTY_FUNCTION__, logging::msg_type::text,
                     "file: '{}' target: '{}' error: '{}'", image.string(), target_folder.string(),
                     e.what());
    }
    return {};
}

void visit_action_images(tcv::dom::Action &action, const image_path_callback_t &callback)
{
    for (auto &state : action.States)
        visit_reference(state.Image, callback);
    if (action.Encoder) {
        visit_reference(action.Encoder->Icon, callback);
        visit_reference(action.Encoder->background, callback);
    }
    for (auto &child : action.Actions)
        visit_action_images(child, callback);
}

void visit_profile_images(tcv::dom::Profile &page, const image_path_callback_t &callback)
{
    visit_reference(page.Icon, callback);
    for (auto &[kind, controller] : page.Controllers) {
        visit_reference(controller.Background, callback);
        for (auto &[position, action] : controller.Actions)
            visit_action_images(action, callback);
    }
}

void store_action_images(tcv::dom::Action &action, const fs::path &target_folder)
{
    visit_action_images(action, storing_into(target_folder));
}

void store_profile_images(tcv::dom::Profile &page, const fs::path &target_folder)
{
    visit_profile_images(page, storing_into(target_folder));
    for (auto &[uuid, child] : page.children)
        store_profile_images(child, target_folder);
}

} // namespace tcv::profiles::details
