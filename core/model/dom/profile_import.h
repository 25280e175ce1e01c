#pragma once
// Reading profile folders of formats 2.0 and 3.0: the profile manifest, one sub-folder of
// "Profiles" per page or folder, assembled into one profile with its folders nested below the
// pages that open them. The formats differ in the names of page folders (base32 text of the UUID
// in 2.0, upper-case UUID text in 3.0) and in the conversion flag, which 2.0 sets.

#include <filesystem>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "core/model/dom/page_tree.h"
#include "core/model/dom/umbrella.h"
#include "core/base/util/uuid.h"

namespace tcv::dom::profile::v20 {

// The profile in the folder, given its UUID and parsed manifest; no value (after an error record)
// when it cannot be read.
std::optional<Umbrella> import_umbrella(const uuids::uuid &id, const std::filesystem::path &folder,
                                        const nlohmann::json &manifest);

namespace pvt {
// One page folder; no value (after an error record) when it cannot be read.
std::optional<Profile> import_profile(const std::filesystem::path &folder);
// Nests below the page the folders it opens, taking them out of the loaded pages, and recurses.
void build_profiles_tree(Profile &page, LoadedPages &loaded);
} // namespace pvt

} // namespace tcv::dom::profile::v20

namespace tcv::dom::profile::v30 {

std::optional<Umbrella> import_umbrella(const uuids::uuid &id, const std::filesystem::path &folder,
                                        const nlohmann::json &manifest);

namespace pvt {
std::optional<Profile> import_profile(const std::filesystem::path &folder);
void build_profiles_tree(Profile &page, LoadedPages &loaded);
} // namespace pvt

} // namespace tcv::dom::profile::v30
