#pragma once
// What action objects ask of the model core: its queries over devices, profiles and pages, and
// page switching. The model core implements this interface and installs it at start-up; until
// then, and in a process without it, actions see no devices, no profiles and no plug-ins.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/util/uuid.h"

namespace tcv {
struct Address;
namespace plugins {
class Storage;
}
} // namespace tcv

namespace tcv::actions {

// Where a device view model stands: the device's model key and id, the profile (umbrella) that
// holds the displayed page, and that page or folder. Empty texts and nil ids when the device has
// no view model.
struct DisplayedLocation {
    std::string model_key;
    std::string device_id;
    uuids::uuid profile;
    uuids::uuid page;
};

class ActionHost {
public:
    virtual ~ActionHost() = default;

    // The loaded plug-ins; null when none are loaded yet.
    virtual const plugins::Storage *plugin_store() const = 0;

    // Whether the device uses double-resolution key images; no value when the core has no entry
    // for the device.
    virtual std::optional<bool> device_high_dpi(const std::string &device_id) const = 0;
    virtual DisplayedLocation displayed_location(const std::string &device_id) const = 0;

    // Over the ordered page list of a profile (folders are not in it): its length, the position
    // of the current page (-1 when the profile is unknown or its current page is not listed) and
    // a copy of it (empty for an unknown profile).
    virtual int page_count(const uuids::uuid &profile) const = 0;
    virtual int current_page_index(const uuids::uuid &profile) const = 0;
    virtual std::vector<uuids::uuid> ordered_pages(const uuids::uuid &profile) const = 0;

    // Queues the switch of the device to a page or profile; false, and nothing queued, when the
    // device has no view model or the id is none of its pages.
    virtual bool switch_to_profile(const std::string &device_id, const uuids::uuid &page,
                                   int page_index) = 0;

    // Whether a file that an action's image used to name is the page's own copy, which the action
    // may delete when it is replaced. Anything else (a user's picture that an older profile names
    // directly, a path from an imported document) is left alone.
    virtual bool owns_image_file(const Address &address, const std::filesystem::path &file) const = 0;
};

// The installed host, or null. Used on the GUI thread only.
ActionHost *action_host();
// Installs the host (null removes it); the caller keeps ownership and removes it before
// destroying it.
void set_action_host(ActionHost *host);

} // namespace tcv::actions
