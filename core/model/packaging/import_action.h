#pragma once
// Single-action files: looking inside one, and bringing its actions in as stashes that the caller
// places on a device. The file is content from elsewhere: its images and resources are taken only
// from inside the file, never from paths it names outside it.

#include <filesystem>
#include <memory>
#include <vector>

#include "core/model/profiles/stash.h"

namespace tcv::profiles {
class Storage;
}
namespace tcv::resources {
class Resources;
}

namespace tcv::packaging {

// One stash per root action of the file's device, without copies of images.
using PeekedActions = std::vector<std::shared_ptr<tcv::profiles::Stash>>;
// One stash per action placed directly on a page of the file, each with its own copies of the
// images; the resources they use are already in the live resource store under new ids.
using ActionResult = std::vector<std::shared_ptr<tcv::profiles::Stash>>;

// Reads the file's page manifests into a staging store that shares the live store's action
// lookups; nothing is imported. Empty, after a warning under "packaging", on failure. The staging
// folder is removed before returning either way.
PeekedActions peek_actions(const tcv::profiles::Storage &live, const std::filesystem::path &file);

// Imports the file's actions as stashes, copying the resources they use into the live resource
// store under new ids. Empty, after an error under "packaging", on failure; the staging folder is
// removed either way, and a refused file takes back the resources it had added.
ActionResult import_actions(const tcv::profiles::Storage &live, tcv::resources::Resources &resources,
                            const std::filesystem::path &file);

} // namespace tcv::packaging
