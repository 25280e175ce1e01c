#include "core/model/plugins/storage.h"

#include <stdexcept>
#include <system_error>

#include "core/model/dom/plugin_import.h"
#include "core/model/dom/plugin_localization.h"
#include "core/base/logging/logging.h"
#include "core/model/plugins/legacy_identifiers.h"
#include "core/model/plugins/manifest_validation.h"
#include "core/base/util/str.h"
#include "core/base/util/version.h"
#include "core/base/util/application_information.h"

namespace tcv::plugins {
namespace {

namespace fs = std::filesystem;

constexpr const char *module_name = "Plugins";
constexpr int level_error = 0;
constexpr int level_warning = 1;
constexpr int level_info = 2;

// "a/b.taPlugin/" names the same folder as "a/b.taPlugin".
fs::path without_trailing_separator(fs::path path)
{
    if (!path.has_filename() && path.has_relative_path())
        path = path.parent_path();
    return path;
}

bool has_plugin_extension(const fs::path &path)
{
    return orv::str::is_equal(without_trailing_separator(path).extension().string(), ".taPlugin", false);
}

} // namespace

HostVersions HostVersions::current()
{
    // Plug-in manifests state their minimum system as a macOS release, which no Linux release
    // number compares with: the running system's version is left unknown, so only the presence of
    // the platform entry is required.
    return {std::string(), OVQTApplicationInformation::GetVersion()};
}

Storage::Storage() : Storage(HostVersions::current()) {}

Storage::Storage(HostVersions host) : m_host(std::move(host)) {}

void Storage::load_all(bool user_installed, const fs::path &folder)
{
    std::error_code ec;
    if (!fs::is_directory(fs::status(folder, ec)))
        throw std::runtime_error("ERROR: path to plugins folder required");
    try {
        for (const fs::directory_entry &entry : fs::directory_iterator(folder))
            load(user_installed, entry.path());
    } catch (const fs::filesystem_error &e) {
        logging::log(level_error, module_name, __PRETTY_FUNCTION__, logging::msg_type::text, "{}",
                     logging::string_printf("Failed to iterate plugins: %s", e.what()));
    }
}

std::string Storage::load(bool user_installed, const fs::path &path)
{
    try {
        return load_folder(user_installed, path);
    } catch (const fs::filesystem_error &e) {
        logging::log(level_error, module_name, __PRETTY_FUNCTION__, logging::msg_type::text, "{}",
                     logging::string_printf("Failed to resolve '%s': %s", path.c_str(), e.what()));
    }
    return {};
}

std::string Storage::load_folder(bool user_installed, const fs::path &listed)
{
    fs::path path = listed;
    if (fs::is_symlink(path)) {
        // One step only; a relative target is relative to the folder that holds the link.
        const fs::path target = fs::read_symlink(path);
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    if (!fs::is_directory(path) || !has_plugin_extension(path))
        return {};

    auto read = dom::plugin::import_plugin(path, user_installed);
    if (!read) {
        logging::log(level_error, module_name, __PRETTY_FUNCTION__, logging::msg_type::text, "{}",
                     logging::string_printf("Import error at '%s'", listed.c_str()));
        return {};
    }
    dom::Plugin &plugin = *read;

    if (m_plugins.contains(plugin.UUID)) {
        logging::log(level_warning, module_name, __PRETTY_FUNCTION__, logging::msg_type::text, "{}",
                     logging::string_printf("Plugin conflict: '%s' (already loaded plugin with same uuid)",
                                            plugin.UUID.c_str()));
        return {};
    }

    const ValidationResult validation = validate_plugin(plugin);
    if (!validation.ok) {
        logging::log(level_warning, module_name, __PRETTY_FUNCTION__, logging::msg_type::text, "{}",
                     logging::string_printf("Plugin conflict: '%s' ('%s')", plugin.UUID.c_str(),
                                            validation.message.c_str()));
        return {};
    }
    if (!host_supports(plugin))
        return {};
    if (conflicts_with_loaded(plugin))
        return {};

    if (!validation.message.empty())
        logging::log(level_info, module_name, __PRETTY_FUNCTION__, logging::msg_type::text, "{}",
                     logging::string_printf("%s", validation.message.c_str()));

    register_actions(plugin);
    Entry entry{dom::plugin::localize_plugin(plugin, language), dom::plugin::localize_plugin(plugin, "en")};
    std::string key = plugin.UUID;
    m_plugins.emplace(key, std::move(entry));
    return key;
}

bool Storage::host_supports(const dom::Plugin &plugin) const
{
    const char *uuid = plugin.UUID.c_str();
    if (!plugin.PrivateAPI) {
        const auto mac = plugin.platforms.find(dom::Platform::mac);
        const bool supported = mac != plugin.platforms.end()
                               && (m_host.os.empty()
                                   || tcv::compare_versions(m_host.os, mac->second.MinimumVersion) >= 0);
        if (!supported) {
            logging::log(level_warning, module_name, __PRETTY_FUNCTION__, logging::msg_type::text, "{}",
                         logging::string_printf("Plugin conflict: '%s' (OS/version not supported)", uuid));
            return false;
        }
    }
    const std::string &minimum = plugin.Software.MinimumVersion;
    if (!minimum.empty() && tcv::compare_versions(m_host.application, minimum) < 0) {
        logging::log(level_warning, module_name, __PRETTY_FUNCTION__, logging::msg_type::text, "{}",
                     logging::string_printf("Plugin conflict: '%s' (minimum required Tactiva is '%s')", uuid,
                                            minimum.c_str()));
        return false;
    }
    return true;
}

bool Storage::conflicts_with_loaded(const dom::Plugin &plugin) const
{
    bool conflict = false;
    for (const dom::Action &action : plugin.Actions) {
        const auto owner = m_action_owners.find(action.UUID);
        if (owner == m_action_owners.end())
            continue;
        logging::log(level_warning, module_name, __PRETTY_FUNCTION__, logging::msg_type::text, "{}",
                     logging::string_printf("Plugin conflict: '%s' (action '%s' already registered by '%s')",
                                            plugin.UUID.c_str(), action.UUID.c_str(), owner->second.c_str()));
        conflict = true;
    }
    return conflict;
}

bool Storage::read_plugin(bool user_installed, const fs::path &path, dom::Plugin &plugin) const
{
    std::error_code ec;
    if (!fs::is_directory(fs::status(path, ec)) || !has_plugin_extension(path))
        return false;
    auto read = dom::plugin::import_plugin(path, user_installed);
    if (!read)
        return false;
    const ValidationResult validation = validate_plugin(*read);
    if (!validation.ok) {
        logging::log(level_warning, module_name, __PRETTY_FUNCTION__, logging::msg_type::text, "{}",
                     logging::string_printf("Plugin conflict: '%s' ('%s')", read->UUID.c_str(),
                                            validation.message.c_str()));
        return false;
    }
    plugin = std::move(*read);
    return true;
}

void Storage::register_actions(const dom::Plugin &plugin)
{
    for (const dom::Action &action : plugin.Actions) {
        const auto [owner, added] = m_action_owners.try_emplace(action.UUID, plugin.UUID);
        if (!added)
            logging::log(level_error, module_name, __PRETTY_FUNCTION__, logging::msg_type::text, "{}",
                         logging::string_printf("Couldn't register action '%s' for plugin '%s', because it was "
                                                "already registered by plugin '%s'",
                                                action.UUID.c_str(), plugin.UUID.c_str(), owner->second.c_str()));
    }
}

void Storage::unregister_actions(const dom::Plugin &plugin)
{
    for (const dom::Action &action : plugin.Actions)
        m_action_owners.erase(action.UUID);
}

void Storage::remove(const std::string &uuid)
{
    const auto it = m_plugins.find(uuid);
    if (it == m_plugins.end())
        return;
    unregister_actions(it->second.second);
    m_plugins.erase(it);
}

void Storage::clear()
{
    m_action_owners.clear();
    m_plugins.clear();
}

std::vector<const dom::Plugin *> Storage::all_plugins(bool localized) const
{
    std::vector<const dom::Plugin *> result;
    result.reserve(m_plugins.size());
    for (const auto &[uuid, entry] : m_plugins)
        result.push_back(localized ? &entry.first : &entry.second);
    return result;
}

const dom::Action *Storage::find_action(const std::string &action_id, bool localized) const
{
    const auto owner = m_action_owners.find(action_id);
    if (owner == m_action_owners.end())
        return nullptr;
    const auto entry = m_plugins.find(owner->second);
    if (entry == m_plugins.end())
        return nullptr;
    const dom::Plugin &plugin = localized ? entry->second.first : entry->second.second;
    for (const dom::Action &action : plugin.Actions) {
        if (action.UUID == action_id)
            return &action;
    }
    return nullptr;
}

std::optional<dom::ActionOrigin> Storage::find_action_origin(const std::string &action_id) const
{
    if (const dom::Action *action = find_action(action_id, false))
        return action->Plugin;
    return dom::known_plugin_origin(action_id);
}

} // namespace tcv::plugins
