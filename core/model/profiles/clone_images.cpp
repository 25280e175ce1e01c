#include <exception>
#include <system_error>

#include "core/base/logging/logging.h"
#include "core/model/profiles/clone_steps.h"
#include "core/model/profiles/images.h"
#include "core/base/util/path_checks.h"

namespace fs = std::filesystem;

namespace tcv::profiles::clone {
namespace {

void warn_relocation_failed(const fs::path &source, const fs::path &destination)
{
    logging::log(1, "core", __PRETTY_FUNCTION__, logging::msg_type::text,
                 "File relocation while cloning failed for {} -> {}", source.string(), destination.string());
}

fs::path destination_name(const fs::path &source, bool fresh, const CloneContext &context,
                          const fs::path &target_folder)
{
    if (!fresh) {
        // Two different files of the same name would meet in one folder, and copies never
        // overwrite: the later one gets a fresh name instead of losing its image.
        const fs::path own = target_folder / source.filename();
        if (!context.planned_destinations.contains(own))
            return own;
    }
    return target_folder / tcv::profiles::details::make_fresh_image_name(source);
}

} // namespace

namespace details {

void plan_image_relocation(fs::path &reference, const fs::path &target_folder, bool fresh, CloneContext &context)
{
    const fs::path source = reference;
    if (const auto planned = context.copy_plan.find(source); planned != context.copy_plan.end()) {
        // One copy per source: later references share the first one's destination.
        reference = planned->second;
        return;
    }
    const fs::path destination = destination_name(source, fresh, context, target_folder);
    if (!context.image_source_folder.empty() && !tcv::is_inside_for_removal(source, context.image_source_folder)) {
        warn_relocation_failed(source, destination);
        reference.clear();
        return;
    }
    reference = destination;
    context.copy_plan.emplace(source, destination);
    context.planned_destinations.insert(destination);
}

bool copy_planned_file(const fs::path &source, const fs::path &destination)
{
    std::error_code error;
    fs::create_directories(destination.parent_path(), error);
    if (!error)
        fs::copy_file(source, destination, fs::copy_options::none, error);
    if (!error)
        return true;
    warn_relocation_failed(source, destination);
    return false;
}

} // namespace details

void execute_copy_file_plan(const CloneContext &context)
{
    for (const auto &[source, destination] : context.copy_plan)
        details::copy_planned_file(source, destination);
}

void prepare_images_relocation_for_action_tree(tcv::dom::Action &action, const fs::path &folder, options_t options,
                                               CloneContext &context)
{
    const bool fresh = options.test(fresh_image_names_bit);
    tcv::profiles::details::visit_action_images(action, [&](fs::path &image) {
        details::plan_image_relocation(image, folder, fresh, context);
    });
}

void prepare_images_relocation_for_profile_tree(tcv::dom::Profile &page, options_t options, CloneContext &context)
{
    const bool fresh = options.test(fresh_image_names_bit);
    const fs::path folder = page.folder / "Images";
    tcv::profiles::details::visit_profile_images(page, [&](fs::path &image) {
        details::plan_image_relocation(image, folder, fresh, context);
    });
    for (auto &[key, child] : page.children)
        prepare_images_relocation_for_profile_tree(child, options, context);
}

} // namespace tcv::profiles::clone
