#pragma once
// The application's own log files: where they live, at which level, and their set-up at start.

#include <filesystem>
#include <string_view>

namespace logging {

// The application's folder below the user's state folder ($XDG_STATE_HOME, else ~/.local/state).
std::filesystem::path application_log_folder(std::string_view application);

// The "loglevel" option's value: "1" gives debug (3), "2" trace (4), anything else info (2).
int level_from_option(std::string_view value);

// Registers "<application>.log" (text) and "<application>.json" (JSON lines) in the folder,
// each rotated at every start, at 5 MiB, keeping ten predecessors.
void add_application_log_files(const std::filesystem::path &folder, std::string_view application,
                               int level);

} // namespace logging
