#pragma once
// One member of a zip archive as the reader lists it.

#include <cstdint>
#include <string>

namespace orv::zip {

struct Entry {
    // The stored path with every backslash turned into a forward slash.
    std::string name;
    // The path exactly as the archive stores it (decoded to UTF-8 for legacy-encoded names).
    std::string archive_name;
    // Uncompressed size in bytes.
    std::uint64_t size = 0;
    bool is_directory = false;
};

} // namespace orv::zip
