#include "core/model/packaging/package_info.h"

#include <cmath>
#include <limits>

#include "core/base/util/bounded_json.h"

namespace tcv::packaging {

namespace {

std::string string_member(const nlohmann::json &j, const char *key)
{
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a whole number that fits is a format version. Anything else reads as 0 rather than
// wrapping into a value that could pass for a supported version.
std::uint32_t format_version_member(const nlohmann::json &j)
{
    constexpr auto max = std::numeric_limits<std::uint32_t>::max();
    const auto it = j.find("FormatVersion");
    if (it == j.end())
        return 0;
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        return value <= max ? static_cast<std::uint32_t>(value) : 0;
    }
    if (it->is_number_float()) {
        const double value = it->get<double>();
        if (value >= 0 && value <= max && std::trunc(value) == value)
            return static_cast<std::uint32_t>(value);
    }
    return 0;
}

std::vector<std::string> plugins_member(const nlohmann::json &j)
{
    const auto it = j.find("RequiredPlugins");
    if (it == j.end() || !it->is_array())
        return {};
    std::vector<std::string> plugins;
    plugins.reserve(it->size());
    for (const auto &element : *it) {
        // One foreign element makes the whole list unreadable.
        if (!element.is_string())
            return {};
        plugins.push_back(element.get<std::string>());
    }
    return plugins;
}

} // namespace

void to_json(nlohmann::json &j, const PackageInfo &info)
{
    j = nlohmann::json{
        {"AppVersion", info.app_version},
        {"DeviceModel", info.device_model},
        {"DeviceSettings", info.device_settings},
        {"FormatVersion", info.format_version},
        {"OSType", info.os_type},
        {"OSVersion", info.os_version},
        {"RequiredPlugins", info.required_plugins},
    };
}

void from_json(const nlohmann::json &j, PackageInfo &info)
{
    info = PackageInfo{};
    if (!j.is_object())
        return;
    info.format_version = format_version_member(j);
    info.app_version = string_member(j, "AppVersion");
    info.os_type = string_member(j, "OSType");
    info.os_version = string_member(j, "OSVersion");
    info.device_model = string_member(j, "DeviceModel");
    if (const auto it = j.find("DeviceSettings"); it != j.end())
        info.device_settings = *it;
    info.required_plugins = plugins_member(j);
}

std::string package_info_text(const PackageInfo &info)
{
    // The default object keeps its keys sorted, which is the order the format fixes.
    return nlohmann::json(info).dump();
}

PackageInfo parse_package_info(std::string_view text)
{
    PackageInfo info;
    from_json(tcv::parse_bounded_json(text), info);
    return info;
}

} // namespace tcv::packaging
