#include "core/model/dom/resource_paths.h"

#include <algorithm>
#include <system_error>

#include "core/base/logging/logging.h"

namespace fs = std::filesystem;

namespace tcv::dom {
namespace {

// Calls visit(reference, base) for every image reference of the umbrella.
template <typename Visit>
void visit_action(Action &action, const fs::path &base, Visit &visit)
{
    for (auto &state : action.States)
        visit(state.Image, base);
    if (action.Encoder) {
        visit(action.Encoder->Icon, base);
        visit(action.Encoder->background, base);
    }
    for (auto &child : action.Actions)
        visit_action(child, base, visit);
}

template <typename Visit>
void visit_page(Profile &page, Visit &visit)
{
    visit(page.Icon, page.folder);
    for (auto &[kind, controller] : page.Controllers) {
        visit(controller.Background, page.folder);
        for (auto &[position, action] : controller.Actions)
            visit_action(action, page.folder, visit);
    }
    for (auto &[id, folder] : page.children)
        visit_page(folder, visit);
}

template <typename Visit>
void visit_references(Umbrella &umbrella, Visit visit)
{
    for (auto &[kind, path] : umbrella.Backgrounds)
        visit(path, umbrella.folder);
    for (auto &[id, page] : umbrella.Pages.profiles)
        visit_page(page, visit);
}

fs::path resolved(const fs::path &path, std::error_code &ec)
{
    fs::path result = fs::weakly_canonical(path, ec);
    if (!result.has_filename() && result.has_relative_path())
        result = result.parent_path();
    return result;
}

} // namespace

bool is_contained_resource(const fs::path &folder, const fs::path &reference) noexcept
{
    try {
        std::error_code ec;
        const fs::path base = resolved(folder, ec);
        if (ec)
            return false;
        const fs::path target = resolved(folder / reference, ec);
        if (ec)
            return false;
        const auto [in_base, in_target] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
        return in_base == base.end() && in_target != target.end();
    } catch (...) {
        return false;
    }
}

void drop_outside_resources(Umbrella &umbrella)
{
    const std::string_view function = __PRETTY_FUNCTION__;
    visit_references(umbrella, [&](std::string &reference, const fs::path &base) {
        if (reference.empty() || is_contained_resource(base, reference))
            return;
        logging::log(1, "DOM", function, logging::msg_type::text,
                     "Ignore image '{}' outside of profile '{}'", reference, umbrella.UUID);
        reference.clear();
    });
}

} // namespace tcv::dom

namespace tcv::dom::profile {

void resolve_resource_paths(Umbrella &umbrella)
{
    visit_references(umbrella, [](std::string &reference, const fs::path &base) {
        if (!reference.empty())
            reference = (base / reference).string();
    });
}

} // namespace tcv::dom::profile
