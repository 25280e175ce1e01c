#pragma once
// Shared by the model core tests: profiles built in a store (and written to its root folder on
// request), plug-in folders made on disk, and a live action that stands in for the sound-board
// action's upgrade of its settings.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "actions/core/action0.h"
#include "core/model/dom/export_options.h"
#include "core/model/dom/profile_folder.h"
#include "core/model/profiles/storage.h"
#include "core/base/util/uuid.h"
#include "core/model/profile_store_support.h"
#include "tests/support/test_support.h"

namespace coretest {

namespace fs = std::filesystem;
using nlohmann::json;

inline constexpr const char soundboard_type[] = "com.orvane.tactiva.soundboard.playaudio";
inline constexpr const char folder_type[] = "com.orvane.tactiva.profile.openchild";

inline tcv::dom::Action make_action(const std::string &type, json settings = json::object())
{
    tcv::dom::Action action(type);
    action.ActionID = uuids::random_uuid();
    action.Settings = std::move(settings);
    return action;
}

inline tcv::Address address(const std::string &device, const uuids::uuid &page, tcv::Controller kind, int column,
                            int row, std::vector<std::size_t> path = {})
{
    tcv::Address a;
    a.device_id = device;
    a.page = page;
    a.controller = kind;
    a.coordinates = {column, row};
    a.path = std::move(path);
    return a;
}

// Adds profiles to a store: a device record per new device id, pages made for the device's
// model, folders below pages, each with its folder path below the store's root folder.
class ProfileBuilder {
public:
    ProfileBuilder(tcv::profiles::Storage &store, fs::path root) : m_store(store), m_root(std::move(root)) {}

    // A profile with `pages` ordered pages, the first current, and a default page when asked.
    tcv::dom::Umbrella &add_umbrella(const std::string &device_id, const std::string &model, int pages,
                                     bool default_page)
    {
        auto &device = m_store.device_map[device_id];
        if (device.id.empty()) {
            device = m_store.make_device_record(model);
            device.id = device_id;
        }
        tcv::dom::Umbrella u;
        u.UUID = uuids::random_uuid();
        u.Name = "Profile of " + device_id;
        u.Device = {model, device_id};
        u.folder = m_root / (uuids::to_upper_string(u.UUID) + ".taProfile");
        for (int i = 0; i < pages + (default_page ? 1 : 0); ++i) {
            auto page = new_page(u, {});
            if (i < pages)
                u.Pages.Pages.push_back(page.UUID);
            else
                u.Pages.Default = page.UUID;
            u.Pages.profiles.emplace(page.UUID, std::move(page));
        }
        u.Pages.Current = u.Pages.Pages.front();
        const auto id = u.UUID;
        return device.umbrellas.emplace(id, std::move(u)).first->second;
    }

    static tcv::dom::Profile &page(tcv::dom::Umbrella &u, std::size_t index)
    {
        return u.Pages.profiles.at(u.Pages.Pages.at(index));
    }
    static tcv::dom::Profile &default_page(tcv::dom::Umbrella &u) { return u.Pages.profiles.at(u.Pages.Default); }

    // A folder below the page or folder, opened by a folder action at Keypad 4,2 of it.
    tcv::dom::Profile &add_folder(tcv::dom::Umbrella &u, tcv::dom::Profile &parent)
    {
        auto folder = new_page(u, parent.UUID);
        auto opener = make_action(folder_type, json{{"ProfileUUID", uuids::to_string(folder.UUID)}});
        parent.Controllers.at(tcv::Controller::Keypad).Actions[{4, 2}] = opener;
        const auto id = folder.UUID;
        return parent.children.emplace(id, std::move(folder)).first->second;
    }

    // Writes every manifest of the profile, indented (the store writes them compact).
    static void write(const tcv::dom::Umbrella &u) { storetest::write_readable(u); }

    // Whether the store has written the page's manifest since the test wrote it.
    static bool rewritten(const tcv::dom::Profile &page)
    {
        const auto text = testsupport::read_file(page.folder / "manifest.json");
        return !text.empty() && text.find('\n') == std::string::npos;
    }

private:
    tcv::dom::Profile new_page(const tcv::dom::Umbrella &u, const uuids::uuid &parent)
    {
        auto page = tcv::profiles::make_empty_page(u.Device.Model);
        page.parent = parent;
        page.folder = u.folder / tcv::profiles::pages_folder_name() / uuids::to_upper_string(page.UUID);
        return page;
    }

    tcv::profiles::Storage &m_store;
    fs::path m_root;
};

// A plug-in manifest that the plug-in store accepts, declaring one action per identifier.
inline json plugin_manifest(const std::string &uuid, const std::vector<std::string> &actions)
{
    json manifest{
        {"UUID", uuid},
        {"Name", "Plugin " + uuid},
        {"Version", "2.1"},
        {"SDKVersion", 2},
        {"Software", {{"MinimumVersion", "0.1"}}},
        {"OS", {{{"Platform", "mac"}, {"MinimumVersion", "10.15"}}}},
        {"CodePath", "bin/plugin"},
        {"Actions", json::array()},
    };
    for (const auto &action : actions)
        manifest["Actions"].push_back({{"UUID", action},
                                       {"Name", "Name of " + action},
                                       {"Controllers", {"Keypad"}},
                                       {"States", json::array({json::object()})}});
    return manifest;
}

// Writes the plug-in folder "<uuid>.taPlugin" below the parent folder.
inline void write_plugin(const fs::path &parent, const json &manifest)
{
    const fs::path folder = parent / (manifest["UUID"].get<std::string>() + ".taPlugin");
    testsupport::write_file(folder / "manifest.json", manifest.dump(2));
    testsupport::write_file(folder / manifest["CodePath"].get<std::string>(), "#!/bin/sh\n");
}

// Upgrades like the sound-board action: a "path" setting naming an existing ".wav" or ".mp3" file
// becomes the "file" resource; any other path drops the resource. Counts its upgrades.
class UpgradingSoundBoard : public TCVAction0 {
public:
    UpgradingSoundBoard(const tcv::dom::Action &record, int &upgrades)
        : TCVAction0(record, record, false), m_upgrades(upgrades)
    {
    }

    bool hasResourceFile() const override
    {
        auto &record = const_cast<UpgradingSoundBoard *>(this)->storedRecord();
        const std::string path = record.Settings.value("path", "");
        if (path.empty() || record.Resources.contains("file"))
            return false;
        const fs::path file(path);
        std::error_code ec;
        const bool audio = file.extension() == ".wav" || file.extension() == ".mp3";
        if (audio && fs::is_regular_file(file, ec)) {
            record.Resources["file"] = uuids::random_uuid();
            ++m_upgrades;
            return true;
        }
        record.Resources.erase("file");
        return false;
    }

    nlohmann::json SaveToSettings() const override
    {
        return {{"path", action().Settings.value("path", "")}, {"volume", 100}};
    }

private:
    int &m_upgrades;
};

} // namespace coretest
