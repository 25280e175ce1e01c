#pragma once
// The clone engine: copies of an action, a page with its folder pages, a profile or all profiles
// of a device, fitted by a filter, with fresh identifiers when asked, references kept consistent,
// images moved into the copy's own folders, and written to disk with a rollback on failure.
//
// Sources are taken by constant reference and never changed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/model/dom/action.h"
#include "core/model/dom/address.h"
#include "core/model/dom/page.h"
#include "core/model/dom/umbrella.h"
#include "core/model/profiles/clone_options.h"
#include "core/model/profiles/filter.h"
#include "core/base/util/uuid.h"

namespace tcv::profiles::clone {

using uuid_map_t = std::unordered_map<uuids::uuid, uuids::uuid>;

// The settings of one clone call.
struct Config {
    std::string device_id;    // given to copied profiles and put into every filter address
    std::string device_model; // given to copied profiles
    options_t options;
    filter_cb_t filter; // may be empty
    // Profile copy: the profiles folder; page copy: the folder of the page folders; action copy:
    // the folder of the page that will hold the action.
    std::filesystem::path path;
    // Folder level of the target page; clone_action and clone_profile require it.
    std::optional<std::uint32_t> depth;
    // For content from outside (an import's staging store): when set, only image files inside this
    // folder are copied, and references to any other file are dropped from the copy.
    std::filesystem::path image_source_folder;
};

// The working state of one entry-point call.
struct CloneContext {
    explicit CloneContext(const Config &config);

    std::string device_id;
    std::string device_model;
    uuid_map_t uuid_map; // old to new; the first mapping of an old uuid stays
    std::unordered_map<std::filesystem::path, std::filesystem::path> copy_plan; // source to destination
    std::unordered_set<std::filesystem::path> planned_destinations;
    std::filesystem::path image_source_folder;
};

// Fresh unique ids for the action and all its children, with their permanent ids cleared.
void regenerate_action_uuids(tcv::dom::Action &action);

// The filtered copy for the address, its images copied into path / "Images"; nothing else is
// written. Empty when the filter refuses the action.
std::optional<tcv::dom::Action> clone_action(const tcv::dom::Action &action, const tcv::Address &address,
                                             const Config &config);
// The copied page tree, written below config.path; empty (and nothing left behind) on failure.
std::optional<tcv::dom::Profile> clone_profile(const tcv::dom::Profile &page, const Config &config);
// The copied profile, written below config.path; empty (and nothing left behind) on failure.
std::optional<tcv::dom::Umbrella> clone_umbrella(const tcv::dom::Umbrella &umbrella, const Config &config);
// Copies of all the profiles, in the map's order, with references between them rewritten to the
// copies; all written or none. On success uuid_map holds every old-to-new uuid of the call; on
// failure it is left as it was.
std::optional<std::vector<tcv::dom::Umbrella>> clone_umbrella_collection_impl(
    const std::unordered_map<uuids::uuid, tcv::dom::Umbrella> &umbrellas, uuid_map_t &uuid_map,
    const Config &config);

// Copies every planned image; a failed copy is logged and the others still follow.
void execute_copy_file_plan(const CloneContext &context);
// Plans the action tree's images into the folder and points the references at the destinations.
void prepare_images_relocation_for_action_tree(tcv::dom::Action &action, const std::filesystem::path &folder,
                                               options_t options, CloneContext &context);
// Plans each page's images into that page's folder / "Images", folder pages included.
void prepare_images_relocation_for_profile_tree(tcv::dom::Profile &page, options_t options,
                                                CloneContext &context);

} // namespace tcv::profiles::clone
