#include "core/model/dom/profile_manifest_json.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "core/model/dom/image_path.h"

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

    // Only the three named kinds have a member name in this format. Another kind would take the
    // first name, "Keypad", and so give the key grid a background that was never its own (or
    // replace the real one when the map iterates it first); such entries are left out.
    json backgrounds = json::object();
    for (const tcv::Controller kind : {tcv::Controller::Keypad, tcv::Controller::Encoder, tcv::Controller::Quil})
        if (const auto it = umbrella.Backgrounds.find(kind); it != umbrella.Backgrounds.end())
            backgrounds[json(kind).get<std::string>()] = relative_image_path(it->second);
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
