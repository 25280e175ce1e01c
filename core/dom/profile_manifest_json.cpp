#include "core/dom/profile_manifest_json.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/dom/image_path.h"

namespace tcv::dom {

void to_json(nlohmann::json &j, const Umbrella &umbrella)
{
    using nlohmann::json;

    json pages = json::array();
    for (const auto &id : umbrella.Pages.Pages)
        pages.push_back(uuids::to_string(id));

    json object{
        {"Version", "3.0"},
        {"Name", umbrella.Name},
        {"Device", json{{"Model", umbrella.Device.Model}, {"UUID", umbrella.Device.UUID}}},
        {"Pages", json{{"Current", uuids::to_string(umbrella.Pages.Current)},
                       {"Default", uuids::to_string(umbrella.Pages.Default)},
                       {"Pages", std::move(pages)}}},
    };
    if (umbrella.AppIdentifier)
        object["AppIdentifier"] = *umbrella.AppIdentifier;
    if (umbrella.ReadOnly)
        object["ReadOnly"] = *umbrella.ReadOnly;
    if (umbrella.InstalledByPluginUUID)
        object["InstalledByPluginUUID"] = *umbrella.InstalledByPluginUUID;
    if (umbrella.PreconfiguredName)
        object["PreconfiguredName"] = *umbrella.PreconfiguredName;

    // Kinds without a name of their own are written under "Keypad"; visiting the named kinds
    // first lets a real Keypad background win over them.
    std::vector<tcv::Controller> kinds;
    for (const auto &entry : umbrella.Backgrounds)
        kinds.push_back(entry.first);
    const auto rank = [](tcv::Controller kind) {
        const bool named = kind.value >= tcv::Controller::Keypad && kind.value <= tcv::Controller::Quil;
        return std::pair(named ? 0 : 1, kind.value);
    };
    std::sort(kinds.begin(), kinds.end(),
              [&](tcv::Controller a, tcv::Controller b) { return rank(a) < rank(b); });
    json backgrounds = json::object();
    for (const auto kind : kinds) {
        const std::string name = json(kind).get<std::string>();
        if (!backgrounds.contains(name))
            backgrounds[name] = relative_image_path(umbrella.Backgrounds.at(kind));
    }
    if (!backgrounds.empty())
        object["Backgrounds"] = std::move(backgrounds);

    j = std::move(object);
}

Umbrella copy_umbrella_without_pages(const Umbrella &umbrella)
{
    Umbrella copy;
    copy.needs_conversion = umbrella.needs_conversion;
    copy.folder = umbrella.folder;
    copy.UUID = umbrella.UUID;
    copy.Name = umbrella.Name;
    copy.Device = umbrella.Device;
    copy.Pages.Current = umbrella.Pages.Current;
    copy.Pages.Default = umbrella.Pages.Default;
    copy.Pages.Pages = umbrella.Pages.Pages;
    copy.Backgrounds = umbrella.Backgrounds;
    copy.AppIdentifier = umbrella.AppIdentifier;
    copy.ReadOnly = umbrella.ReadOnly;
    copy.InstalledByPluginUUID = umbrella.InstalledByPluginUUID;
    copy.PreconfiguredName = umbrella.PreconfiguredName;
    return copy;
}

} // namespace tcv::dom
