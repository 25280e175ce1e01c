#include <cmath>
#include <limits>

#include "core/model/dom/json_forms.h"
#include "core/model/dom/plugin.h"
#include "core/base/util/json_values.h"

namespace tcv::dom {
namespace {

using nlohmann::json;

// A JSON number as a 32-bit integer with any fraction dropped; nothing for other values and for
// numbers outside the range.
std::optional<std::int32_t> number_value(const json &value)
{
    if (!value.is_number())
        return std::nullopt;
    const double cut = std::trunc(value.get<double>());
    if (!std::isfinite(cut) || cut < std::numeric_limits<std::int32_t>::min()
        || cut > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(cut);
}

std::unordered_map<Platform, PluginPlatform> read_platforms(const json &j)
{
    std::unordered_map<Platform, PluginPlatform> result;
    const auto *os = forms::member(j, "OS");
    if (!os || !os->is_array())
        return result;
    std::vector<PluginPlatform> entries;
    entries.reserve(os->size());
    for (const auto &element : *os) {
        PluginPlatform entry;
        if (const auto *platform = forms::member(element, "Platform"))
            entry.Platform = platform->get<Platform>();
        entry.MinimumVersion = forms::text(element, "MinimumVersion");
        entries.push_back(std::move(entry));
    }
    for (auto &entry : entries)
        result.try_emplace(entry.Platform, std::move(entry));
    return result;
}

std::unordered_map<Platform, std::vector<std::string>> read_applications(const json &j)
{
    std::unordered_map<Platform, std::vector<std::string>> result;
    const auto *apps = forms::member(j, "ApplicationsToMonitor");
    if (!apps)
        return result;
    for (const auto &item : apps->items()) {
        const auto &list = item.value();
        if (!list.is_array())
            return {};
        std::vector<std::string> names;
        names.reserve(list.size());
        for (const auto &name : list) {
            if (!name.is_string())
                return {};
            names.push_back(name.get<std::string>());
        }
        result.try_emplace(json(item.key()).get<Platform>(), std::move(names));
    }
    return result;
}

std::optional<std::vector<PluginProfile>> read_profiles(const json &j)
{
    const auto *profiles = forms::member(j, "Profiles");
    if (!profiles || !profiles->is_array())
        return std::nullopt;
    std::vector<PluginProfile> result;
    result.reserve(profiles->size());
    for (const auto &element : *profiles) {
        PluginProfile profile;
        profile.Name = forms::text(element, "Name");
        if (const auto *type = forms::member(element, "DeviceType"))
            profile.DeviceType = number_value(*type).value_or(-1);
        profile.ReadOnly = forms::optional_flag(element, "ReadOnly");
        profile.DontAutoSwitchWhenInstalled = forms::optional_flag(element, "DontAutoSwitchWhenInstalled");
        profile.AutoInstall = forms::optional_flag(element, "AutoInstall");
        result.push_back(std::move(profile));
    }
    return result;
}

std::optional<std::vector<std::int32_t>> read_window_size(const json &j)
{
    const auto *size = forms::member(j, "DefaultWindowSize");
    if (!size || !size->is_array())
        return std::nullopt;
    std::vector<std::int32_t> result;
    for (const auto &element : *size) {
        if (element.is_boolean()) {
            result.push_back(element.get<bool>() ? 1 : 0);
        } else if (auto number = number_value(element)) {
            result.push_back(*number);
        } else {
            return std::nullopt;
        }
    }
    return result;
}

} // namespace

void from_json(const json &j, Plugin &plugin)
{
    plugin.UUID = forms::ascii_lower(forms::text(j, "UUID"));
    plugin.SDKVersion = tcv::json_int_value(j, "SDKVersion", 0);
    plugin.PrivateAPI = forms::flag(j, "PrivateAPI");
    const auto *software = forms::member(j, "Software");
    plugin.Software.MinimumVersion = software ? forms::text(*software, "MinimumVersion") : std::string();
    plugin.Name = forms::text(j, "Name");
    plugin.Version = forms::text(j, "Version");
    plugin.Author = forms::text(j, "Author");
    plugin.Description = forms::text(j, "Description");
    plugin.URL = tcv::json_optional_string(j, "URL");
    plugin.SupportURL = tcv::json_optional_string(j, "SupportURL");
    plugin.Icon = tcv::json_string_value(j, "Icon", {});
    plugin.Category = tcv::json_optional_string(j, "Category");
    plugin.CategoryIcon = tcv::json_string_value(j, "CategoryIcon", {});
    plugin.platforms = read_platforms(j);

    plugin.code_paths.clear();
    if (auto path = tcv::json_optional_path(j, "CodePath"))
        plugin.code_paths[Platform::any] = *path;
    if (auto path = tcv::json_optional_path(j, "CodePathMac"))
        plugin.code_paths[Platform::mac] = *path;
    if (auto path = tcv::json_optional_path(j, "CodePathWin"))
        plugin.code_paths[Platform::windows] = *path;

    plugin.ApplicationsToMonitor = read_applications(j);
    plugin.Profiles = read_profiles(j);
    plugin.PropertyInspectorPath = tcv::json_string_value(j, "PropertyInspectorPath", {});
    plugin.UIVersion = tcv::json_int_or_string_value(j, "UIVersion");
    plugin.DefaultWindowSize = read_window_size(j);

    plugin.Actions.clear();
    if (const auto *actions = forms::member(j, "Actions"); actions && actions->is_array()) {
        plugin.Actions.reserve(actions->size());
        for (const auto &element : *actions)
            plugin.Actions.push_back(element.get<Action>());
    }

    plugin.IconEditorPath = tcv::json_string_value(j, "IconEditorPath", {});
    plugin.IconMenuItem = tcv::json_optional_string(j, "IconMenuItem");

    if (const auto *nodejs = forms::member(j, "Nodejs"))
        plugin.Nodejs = NodejsOptions{forms::text(*nodejs, "Version"),
                                      tcv::json_optional_string(*nodejs, "Debug"),
                                      forms::optional_flag(*nodejs, "GenerateProfilerOutput")};
    else
        plugin.Nodejs.reset();
}

namespace plugin::pvt {

std::optional<Plugin> plugin_from_manifest(const nlohmann::json &manifest,
                                           const std::filesystem::path &folder, bool user_installed)
{
    Plugin plugin;
    from_json(manifest, plugin);
    plugin.path = folder.string();
    plugin.user_installed = user_installed;
    if (plugin.UUID.empty())
        plugin.UUID = folder.stem().string();
    plugin.UUID = forms::ascii_lower(std::move(plugin.UUID));
    return plugin;
}

} // namespace plugin::pvt

} // namespace tcv::dom
