#pragma once
// Reading profile folders of format 1.0. The profile folder's own manifest is the first page;
// further pages and folders lie in "Profiles/<UUID>.taProfile". There is no page list: the order
// of the pages follows the next-page actions from the first page, and folders hang below the page
// or folder whose folder action opens them. The profile carries the conversion flag.

#include <filesystem>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/model/dom/page_tree.h"
#include "core/model/dom/umbrella.h"
#include "core/base/util/uuid.h"

namespace tcv::dom::profile::v10 {

// The profile in the folder, given its UUID and parsed manifest. Throws std::runtime_error (or a
// file-system error) when the first page cannot be read or "Profiles" cannot be listed.
std::optional<Umbrella> import_umbrella(const uuids::uuid &id, const std::filesystem::path &folder,
                                        const nlohmann::json &manifest);

namespace pvt {

inline constexpr const char next_page_action_id[] = "com.orvane.tactiva.page.next";

// The pages of the next-page chain in order, each with its folders. The first page gets a fresh
// random UUID.
std::vector<Profile> import_pages(const uuids::uuid &id, const std::filesystem::path &profile_folder,
                                  const std::filesystem::path &pages_folder);

// The chain of pages from the first one along the first next-page action of each page; it ends at
// a page without one, at a target that is not loaded and before a page met a second time.
std::vector<uuids::uuid> build_ordered_pages_uuids(const uuids::uuid &first, const LoadedPages &table);

// Nests below the page the folders it opens, taking them out of the table, and recurses.
void build_profiles_tree(Profile &page, LoadedPages &table);

} // namespace pvt
} // namespace tcv::dom::profile::v10
