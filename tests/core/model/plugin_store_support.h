#pragma once
// Plug-in folders made on disk for the plug-in store tests, and the store's log records.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "core/base/logging/sinks.h"
#include "core/base/logging_helpers.h"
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

    PluginLog() { sink()->take(); }

    std::vector<Record> take() const
    {
        std::vector<Record> records;
        for (const auto &entry : sink()->take()) {
            const json line = json::parse(entry.line);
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

private:
    // spdlog's registry is process-wide, so the sink is registered once for the whole program.
    static const std::shared_ptr<logtest::capture_sink> &sink()
    {
        static const auto capture = [] {
            auto s = std::make_shared<logtest::capture_sink>();
            s->set_level(spdlog::level::info);
            logging::details::register_json_sink(s, std::chrono::microseconds(0));
            return s;
        }();
        return capture;
    }
};

} // namespace pluginstore
