#include "core/model/dom/manifest_readers.h"

#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "core/model/dom/json_forms.h"
#include "core/model/dom/page_manifest_json.h"
#include "core/base/util/json_values.h"

namespace tcv::dom {
namespace {

using nlohmann::json;

// The array as UUIDs; empty when it is no array or holds anything but texts. A text that is no
// UUID stays in the list as the nil UUID.
std::vector<uuids::uuid> uuid_list(const json *value)
{
    std::vector<uuids::uuid> ids;
    if (!value || !value->is_array())
        return ids;
    for (const auto &element : *value) {
        if (!element.is_string())
            return {};
        ids.push_back(uuids::uuid::from_string(element.get_ref<const std::string &>()).value_or(uuids::uuid()));
    }
    return ids;
}

std::unordered_map<tcv::Controller, std::string> backgrounds(const json *value)
{
    std::unordered_map<tcv::Controller, std::string> result;
    if (!value || !value->is_object())
        return result;
    for (const auto &[name, path] : value->items())
        if (!path.is_string())
            return {};
    for (const auto &[name, path] : value->items())
        result.try_emplace(tcv::controller_type_from_string(name), path.get<std::string>());
    return result;
}

} // namespace

void from_json(const json &j, Umbrella &umbrella)
{
    umbrella.Name = forms::text(j, "Name");

    if (const auto *device = forms::member(j, "Device")) {
        umbrella.Device.Model = forms::text(*device, "Model");
        umbrella.Device.UUID = forms::text(*device, "UUID");
    }

    if (const auto *pages = forms::member(j, "Pages")) {
        Umbrella::PageSet set;
        set.Current = forms::uuid(*pages, "Current");
        set.Default = forms::uuid(*pages, "Default");
        set.Pages = uuid_list(forms::member(*pages, "Pages"));
        umbrella.Pages = std::move(set);
    }

    umbrella.AppIdentifier = tcv::json_optional_string(j, "AppIdentifier");
    umbrella.InstalledByPluginUUID = tcv::json_optional_string(j, "InstalledByPluginUUID");
    umbrella.PreconfiguredName = tcv::json_optional_string(j, "PreconfiguredName");
    umbrella.ReadOnly = forms::optional_flag(j, "ReadOnly");
    umbrella.Backgrounds = backgrounds(forms::member(j, "Backgrounds"));
}

void from_json(const json &j, Profile &page)
{
    page.Name = forms::text(j, "Name");
    page.Icon = tcv::json_string_value(j, "Icon", {});

    std::vector<Controller> controllers;
    try {
        controllers = read_controllers(j);
    } catch (const std::exception &) {
        controllers.clear();
    }
    page.Controllers.clear();
    page.Controllers.reserve(controllers.size());
    for (auto &controller : controllers) {
        const tcv::Controller kind = controller.Type;
        page.Controllers.try_emplace(kind, std::move(controller));
    }
}

} // namespace tcv::dom
