#pragma once
// Copying the image files of pages and actions into folders the store owns, and walking every
// image reference of an action tree or a page.

#include <filesystem>
#include <functional>

#include "core/model/dom/action.h"
#include "core/model/dom/page.h"

namespace tcv::profiles::details {

// Gets one non-empty image reference and may rewrite it in place.
using image_path_callback_t = std::function<void(std::filesystem::path &)>;

// 26 upper-case base-32 characters of a fresh uuid, "Z", then the source's extension.
std::filesystem::path make_fresh_image_name(const std::filesystem::path &source);

// Copies the image into the folder (created as needed) under a fresh name or its own, never over
// an existing file. The copy's path; empty for an empty image or after a logged failure.
std::filesystem::path store_image(const std::filesystem::path &image,
                                  const std::filesystem::path &target_folder, bool fresh_name);

// State images, then the dial's icon and background, then the children's, depth first.
void visit_action_images(tcv::dom::Action &action, const image_path_callback_t &callback);
// The page's icon, then per controller its background and its actions' images; folder pages are
// not entered.
void visit_profile_images(tcv::dom::Profile &page, const image_path_callback_t &callback);

// Copies every image of the action tree into the folder under fresh names and points the
// references at the copies; a reference whose copy failed becomes empty.
void store_action_images(tcv::dom::Action &action, const std::filesystem::path &target_folder);
// The same for the page and all its folder pages, all into the one folder.
void store_profile_images(tcv::dom::Profile &page, const std::filesystem::path &target_folder);

} // namespace tcv::profiles::details
