#pragma once
// Plug-in folders made on disk for the plug-in store tests, and the store's log records.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "support/log_capture.h"
#include "support/test_support.h"

namespace pluginstore {

namespace fs = std::filesystem;
using nlohmann::json;

// A manifest that a user-installed plug-in passes validation with: one action, macOS code.
inline json valid_manifest(const std::string &uuid)
{
    return {
        {"UUID", uuid},
        {"Name", "Counter"},
        {"Version", "1.0"},
        {"SDKVersion", 2},
        {"Software", {{"MinimumVersion", "6.4"}}},
        {"OS", {{{"Platform", "mac"}, {"MinimumVersion", "10.15"}}}},
        {"CodePath", "bin/plugin"},
        {"Actions", {{{"UUID", uuid + ".press"}, {"Name", "Press"}, {"States", json::array({json::object()})}}}},
    };
}

// Writes the manifest and the code file it names into <parent>/<folder_name>.
inline fs::path write_plugin(const fs::path &parent, const std::string &folder_name, const json &manifest)
{
    const fs::path folder = parent / folder_name;
    testsupport::write_file(folder / "manifest.json", manifest.dump(2));
    if (manifest.contains("CodePath"))
        testsupport::write_file(folder / manifest["CodePath"].get<std::string>(), "#!/bin/sh\n");
    return folder;
}

inline fs::perms permissions_of(const fs::path &file)
{
    return fs::status(file).permissions() & fs::perms::mask;
}

// The records logged under the store's module since the last call.
class PluginLog {
public:
    struct Record {
        std::string level;
        std::string message;
    };

    PluginLog() { testsupport::take_logged_records(); }

    std::vector<Record> take() const
    {
        std::vector<Record> records;
        for (const json &line : testsupport::take_logged_json(spdlog::level::info)) {
            if (line.value("module", "") == "Plugins")
                records.push_back({line["level"], line["message"]});
        }
        return records;
    }

    // The messages of one level since the last call, in order.
    std::vector<std::string> take(const std::string &level) const
    {
        std::vector<std::string> messages;
        for (const auto &record : take())
            if (record.level == level)
                messages.push_back(record.message);
        return messages;
    }
};

} // namespace pluginstore
