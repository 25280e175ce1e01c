#pragma once
// Doubles and builders shared by the action tests: a model core that answers from tables, records
// made in code, plug-in folders made on disk and the log records of one module.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "actions/core/action_host.h"
#include "core/model/dom/action.h"
#include "core/model/dom/address.h"
#include "core/base/logging/sinks.h"
#include "core/model/plugins/storage.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace actiontest {

namespace fs = std::filesystem;
using nlohmann::json;

// One profile as the core would answer for it.
struct FakeProfile {
    std::vector<uuids::uuid> pages;
    int current = -1;
};

// A model core made of tables; it records the page switches it is asked for.
class FakeHost : public tcv::actions::ActionHost {
public:
    struct Switch {
        std::string device_id;
        uuids::uuid page;
        int page_index = 0;
    };

    const tcv::plugins::Storage *plugins = nullptr;
    std::map<std::string, bool> high_dpi;                       // devices the core has
    std::map<std::string, tcv::actions::DisplayedLocation> locations;
    std::map<uuids::uuid, FakeProfile> profiles;
    std::set<fs::path> owned_files;
    bool accept_switches = true;
    std::vector<Switch> switches;

    const tcv::plugins::Storage *plugin_store() const override { return plugins; }
    std::optional<bool> device_high_dpi(const std::string &device_id) const override
    {
        const auto it = high_dpi.find(device_id);
        return it == high_dpi.end() ? std::nullopt : std::optional<bool>(it->second);
    }
    tcv::actions::DisplayedLocation displayed_location(const std::string &device_id) const override
    {
        const auto it = locations.find(device_id);
        return it == locations.end() ? tcv::actions::DisplayedLocation{} : it->second;
    }
    int page_count(const uuids::uuid &profile) const override
    {
        const auto it = profiles.find(profile);
        return it == profiles.end() ? 0 : static_cast<int>(it->second.pages.size());
    }
    int current_page_index(const uuids::uuid &profile) const override
    {
        const auto it = profiles.find(profile);
        return it == profiles.end() ? -1 : it->second.current;
    }
    std::vector<uuids::uuid> ordered_pages(const uuids::uuid &profile) const override
    {
        const auto it = profiles.find(profile);
        return it == profiles.end() ? std::vector<uuids::uuid>{} : it->second.pages;
    }
    bool switch_to_profile(const std::string &device_id, const uuids::uuid &page, int page_index) override
    {
        if (!accept_switches)
            return false;
        switches.push_back({device_id, page, page_index});
        return true;
    }
    bool owns_image_file(const tcv::Address &, const fs::path &file) const override
    {
        return owned_files.contains(file);
    }
};

// Installs a host for the life of the object.
class ScopedHost {
public:
    explicit ScopedHost(tcv::actions::ActionHost &host) { tcv::actions::set_action_host(&host); }
    ~ScopedHost() { tcv::actions::set_action_host(nullptr); }
    ScopedHost(const ScopedHost &) = delete;
    ScopedHost &operator=(const ScopedHost &) = delete;
};

inline uuids::uuid id(const char *text)
{
    return *uuids::uuid::from_string(text);
}

inline tcv::Address address_at(int column, int row, tcv::Controller kind = tcv::Controller::Keypad,
                               std::vector<std::size_t> path = {})
{
    tcv::Address address;
    address.device_id = "@(1)[4057/128/CL15K1A00134]";
    address.page = id("9e0a4b7c-1f5d-4e2a-8c3b-6d7e8f901234");
    address.controller = kind;
    address.coordinates = {column, row};
    address.path = std::move(path);
    return address;
}

// A definition with the identifier and the given default titles, one state per entry.
inline tcv::dom::Action definition(const std::string &identifier,
                                   std::vector<std::optional<std::string>> titles = {std::nullopt})
{
    tcv::dom::Action action;
    action.UUID = identifier;
    action.Name = "Definition " + identifier;
    action.Controllers = {tcv::Controller::Keypad};
    for (auto &title : titles) {
        tcv::dom::ActionState state;
        state.Title = std::move(title);
        action.States.push_back(std::move(state));
    }
    return action;
}

// A stored record of the identifier with `states` empty states.
inline tcv::dom::Action stored(const std::string &identifier, std::size_t states = 1)
{
    tcv::dom::Action action;
    action.UUID = identifier;
    action.ActionID = uuids::random_uuid();
    action.States.resize(states);
    action.Settings = json::object();
    return action;
}

// A plug-in manifest that the store accepts, declaring the given actions.
inline json plugin_manifest(const std::string &uuid, const std::vector<std::string> &actions)
{
    json manifest{
        {"UUID", uuid},
        {"Name", "Plugin " + uuid},
        {"Version", "2.1"},
        {"SDKVersion", 2},
        {"Software", {{"MinimumVersion", "6.4"}}},
        {"OS", {{{"Platform", "mac"}, {"MinimumVersion", "10.15"}}}},
        {"CodePath", "bin/plugin"},
        {"Actions", json::array()},
    };
    for (const auto &action : actions)
        manifest["Actions"].push_back({{"UUID", action},
                                       {"Name", "Name of " + action},
                                       {"Controllers", {"Keypad", "Encoder"}},
                                       {"States", json::array({json::object(), json::object()})}});
    return manifest;
}

// Writes a plug-in folder "<uuid>.taPlugin" below the parent and loads it into the store.
inline void load_plugin(tcv::plugins::Storage &store, const fs::path &parent, bool user_installed,
                        const json &manifest)
{
    const fs::path folder = parent / (manifest["UUID"].get<std::string>() + ".taPlugin");
    testsupport::write_file(folder / "manifest.json", manifest.dump(2));
    testsupport::write_file(folder / manifest["CodePath"].get<std::string>(), "#!/bin/sh\n");
    store.load(user_installed, folder);
}

// The records logged under the actions' module since the last take.
class ActionLog {
public:
    struct Record {
        std::string level;
        std::string message;
        friend bool operator==(const Record &, const Record &) = default;
    };

    ActionLog() { testsupport::take_logged_records(); }

    std::vector<Record> take() const
    {
        std::vector<Record> records;
        for (const auto &[level, record] : testsupport::take_logged_records())
            if (record.is_object() && record.value("module", "") == "ACTIONS")
                records.push_back({record.value("level", ""), record.value("message", "")});
        return records;
    }
};

inline std::ostream &operator<<(std::ostream &os, const ActionLog::Record &r)
{
    return os << r.level << ": " << r.message;
}

} // namespace actiontest
