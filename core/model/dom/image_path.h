#pragma once
// The form in which manifests store image paths: relative to the page or plug-in folder.

#include <string>

namespace tcv::dom {

// The last two components of the path joined by "/" (the image's folder and its file name); a
// trailing separator is ignored; empty for an empty path or a path of fewer than two components.
std::string manifest_image_path(const std::string &path);

// The same form under the name the manifest writers use.
inline std::string relative_image_path(const std::string &path)
{
    return manifest_image_path(path);
}

} // namespace tcv::dom
