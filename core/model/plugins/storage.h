#pragma once
// The registry of installed plug-ins: loads plug-in folders, refuses those that conflict with
// loaded ones or that this system cannot host, and answers which plug-in provides an action.
// Used on the GUI thread only; no locks.

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/model/dom/action.h"
#include "core/model/dom/plugin.h"

namespace tcv::plugins {

// The versions a plug-in's requirements are compared with.
struct HostVersions {
    std::string os;          // the operating system's version, major.minor.patch; empty: unknown, not compared
    std::string application; // the running application's version

    // The versions of the running system and application.
    static HostVersions current();
};

class Storage {
public:
    // The manifest localised to `language` first, the one localised to "en" second.
    using Entry = std::pair<dom::Plugin, dom::Plugin>;
    using PluginMap = std::unordered_map<std::string, Entry>;

    Storage();
    explicit Storage(HostVersions host);

    // Language of the running translation; set once at start-up, before anything is loaded.
    std::string language;

    // Loads every entry of the folder; throws std::runtime_error when it is not a folder.
    void load_all(bool user_installed, const std::filesystem::path &folder);
    // Loads one plug-in folder; its UUID when it was added, an empty text otherwise.
    std::string load(bool user_installed, const std::filesystem::path &path);
    // Reads and validates a plug-in folder into the record without adding it to the store.
    bool read_plugin(bool user_installed, const std::filesystem::path &path, dom::Plugin &plugin) const;

    void register_actions(const dom::Plugin &plugin);
    void unregister_actions(const dom::Plugin &plugin);
    void remove(const std::string &uuid);
    void clear();

    // The returned pointers stay valid until that plug-in is removed or the store is cleared.
    std::vector<const dom::Plugin *> all_plugins(bool localized) const;
    const dom::Action *find_action(const std::string &action_id, bool localized) const;
    // The plug-in that provides the action, installed or a known first-party one.
    std::optional<dom::ActionOrigin> find_action_origin(const std::string &action_id) const;

    // Loaded plug-ins by UUID (lower case).
    const PluginMap &plugins() const { return m_plugins; }

private:
    std::string load_folder(bool user_installed, const std::filesystem::path &listed);
    bool conflicts_with_loaded(const dom::Plugin &plugin) const;
    bool host_supports(const dom::Plugin &plugin) const;

    HostVersions m_host;
    std::unordered_map<std::string, std::string> m_action_owners; // action identifier to plug-in UUID
    PluginMap m_plugins;
};

} // namespace tcv::plugins
