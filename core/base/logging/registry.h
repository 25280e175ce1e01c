#pragma once
// The library's process-wide state and the one spdlog logger that every record passes through.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/common.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>

namespace logging {

struct registry {
    std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks; // registration order
    std::string name;                                         // default module and logger name
    int level = 2;
};

namespace details {

registry &the_registry();
std::mutex &registration_mutex();

// 0..4 map to err..trace; every other value, negative ones too, is "off".
spdlog::level::level_enum to_spdlog_level(int level);

// The calling thread's trace depth; records logged with kind none at a depth above 0 are "inner".
std::uint64_t &thread_trace_depth();

// With reset, spdlog forgets all its loggers first and the library's own logger takes over.
std::shared_ptr<spdlog::logger> get_logger(bool reset);

} // namespace details
} // namespace logging
