#pragma once
// Log files: settings of one rotating file and the registration of sinks with the logger.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <spdlog/sinks/sink.h>

namespace logging {

struct file_sink_config {
    int level = 2; // lowest severity written, 0 error .. 4 trace
    int kind = 1;  // 1 text lines, 2 JSON lines; anything else registers no sink
    std::chrono::microseconds repeat_window{0}; // above 0: repeats within it are folded
    std::string file_name;
    std::uint64_t max_size = 5 * 1024 * 1024;
    std::uint64_t max_files = 3;
    bool rotate_on_open = false;

    file_sink_config &set_file_name(std::string name)
    {
        file_name = std::move(name);
        return *this;
    }
    file_sink_config &set_max_size(std::uint64_t bytes)
    {
        max_size = bytes;
        return *this;
    }
    file_sink_config &set_max_files(std::uint64_t count)
    {
        max_files = count;
        return *this;
    }
    file_sink_config &set_rotate_on_open(bool rotate)
    {
        rotate_on_open = rotate;
        return *this;
    }
};

// Never throws: a file that cannot be set up is reported on standard error and left out.
void add_file_sink(file_sink_config config);

void create_rotating_file_sink(int level, int kind, std::chrono::microseconds repeat_window,
                               std::string file_name, std::uint64_t max_size,
                               std::uint64_t max_files, bool rotate_on_open);

namespace details {

void register_text_sink(std::shared_ptr<spdlog::sinks::sink> sink, std::chrono::microseconds window);
void register_json_sink(std::shared_ptr<spdlog::sinks::sink> sink, std::chrono::microseconds window);

// Attaches the sink to the logger; the first registration replaces spdlog's console logger.
void register_sink(std::shared_ptr<spdlog::sinks::sink> sink, std::chrono::microseconds window);

} // namespace details
} // namespace logging
