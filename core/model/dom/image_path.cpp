#include "core/model/dom/image_path.h"

#include <filesystem>
#include <iterator>

namespace tcv::dom {

std::string manifest_image_path(const std::string &path)
{
    if (path.empty())
        return {};
    std::filesystem::path p(path);
    if (p.filename().empty())
        p = p.parent_path();
    if (std::distance(p.begin(), p.end()) < 2)
        return {};
    // A file right below the root has no named folder; writing "/" into a manifest would make the
    // stored path absolute.
    const auto folder = p.parent_path().filename();
    if (folder.empty())
        return {};
    return folder.string() + "/" + p.filename().string();
}

} // namespace tcv::dom
