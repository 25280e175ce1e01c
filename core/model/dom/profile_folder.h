#pragma once
// Reading a profile folder of any format, and writing its manifests. None of these lets an
// exception escape: failures are logged and reported by the result.

#include <filesystem>
#include <optional>

#include "core/model/dom/export_options.h"
#include "core/model/dom/page.h"
#include "core/model/dom/resource_paths.h"
#include "core/model/dom/umbrella.h"

namespace tcv {

// The profile in the folder "<UUID>.taProfile" (either letter case), read by the reader of the
// "Version" its "manifest.json" names ("1.0", "2.0" or "3.0"); no value, after an error record,
// when it cannot be read.
std::optional<dom::Umbrella> import_umbrella(const std::filesystem::path &folder);
// As above; for content from outside, image references that lead out of their folder are dropped.
std::optional<dom::Umbrella> import_umbrella(const std::filesystem::path &folder, dom::ContentOrigin origin);

// Writes "manifest.json" of the profile into its folder; false after an error record on failure.
bool export_umbrella(const dom::Umbrella &umbrella, options_t options);

// Writes "manifest.json" of the page into its folder; false after an error record on failure.
bool export_profile(const dom::Profile &page, options_t options);

} // namespace tcv
