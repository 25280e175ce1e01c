#include "core/base/logging/log_files.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <utility>

#include <QDir>

#include "core/base/logging/sinks.h"

namespace logging {

std::filesystem::path application_log_folder(std::string_view application)
{
    // A relative XDG_STATE_HOME is invalid and ignored, as the base-directory rules ask.
    std::filesystem::path base;
    if (const char *state = std::getenv("XDG_STATE_HOME"); state && *state)
        base = state;
    if (!base.is_absolute())
        base = std::filesystem::path(QDir::homePath().toStdString()) / ".local" / "state";
    return base / std::string(application);
}

int level_from_option(std::string_view value)
{
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size())
        return 2;
    switch (number) {
    case 1:
        return 3;
    case 2:
        return 4;
    default:
        return 2;
    }
}

void add_application_log_files(const std::filesystem::path &folder, std::string_view application,
                               int level)
{
    for (const auto &[kind, extension] : {std::pair{1, ".log"}, std::pair{2, ".json"}}) {
        file_sink_config config;
        config.level = level;
        config.kind = kind;
        config.set_file_name((folder / (std::string(application) + extension)).string())
            .set_max_files(10)
            .set_max_size(5 * 1024 * 1024)
            .set_rotate_on_open(true);
        add_file_sink(std::move(config));
    }
}

} // namespace logging
