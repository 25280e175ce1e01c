#include "core/base/logging/sinks.h"

#include <cstdio>
#include <mutex>

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include "core/base/logging/formatters.h"
#include "core/base/logging/json_dup_filter_sink.h"
#include "core/base/logging/registry.h"

namespace logging {

void add_file_sink(file_sink_config config)
{
    create_rotating_file_sink(config.level, config.kind, config.repeat_window,
                              std::move(config.file_name), config.max_size, config.max_files,
                              config.rotate_on_open);
}

void create_rotating_file_sink(int level, int kind, std::chrono::microseconds repeat_window,
                               std::string file_name, std::uint64_t max_size,
                               std::uint64_t max_files, bool rotate_on_open)
{
    try {
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink<std::mutex>>(
            std::move(file_name), max_size, max_files, rotate_on_open);
        sink->set_level(details::to_spdlog_level(level));
        if (kind == 2)
            details::register_json_sink(sink, repeat_window);
        else if (kind == 1)
            details::register_text_sink(sink, repeat_window);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Error on creating rotating file sink: %s\n", e.what());
        std::fflush(stderr);
    }
}

namespace details {

void register_text_sink(std::shared_ptr<spdlog::sinks::sink> sink, std::chrono::microseconds window)
{
    sink->set_formatter(std::make_unique<text_formatter>());
    register_sink(std::move(sink), window);
}

void register_json_sink(std::shared_ptr<spdlog::sinks::sink> sink, std::chrono::microseconds window)
{
    sink->set_formatter(std::make_unique<json_formatter>());
    register_sink(std::move(sink), window);
}

void register_sink(std::shared_ptr<spdlog::sinks::sink> sink, std::chrono::microseconds window)
{
    std::lock_guard lock(registration_mutex());
    registry &reg = the_registry();
    if (reg.sinks.empty())
        get_logger(true);

    if (window.count() <= 0) {
        reg.sinks.push_back(std::move(sink));
    } else {
        auto folding = std::make_shared<json_dup_filter_sink<std::mutex>>(window);
        folding->add_sink(std::move(sink));
        reg.sinks.push_back(std::move(folding));
    }

    const auto sinks = reg.sinks;
    spdlog::apply_all([&sinks](std::shared_ptr<spdlog::logger> logger) { logger->sinks() = sinks; });
}

} // namespace details
} // namespace logging
