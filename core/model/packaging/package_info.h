#pragma once
// The package description "package.json" that opens every profile bundle and single-action file.
// It is written compactly with its keys in lexicographic order; on reading every key is optional
// and one that is missing or of another type keeps its default without touching the others.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tcv::packaging {

struct PackageInfo {
    std::uint32_t format_version = 0;
    std::string app_version;
    std::string os_type;
    std::string os_version;
    std::string device_model;
    nlohmann::json device_settings; // any value, carried unchanged; null when absent
    std::vector<std::string> required_plugins;
};

void to_json(nlohmann::json &j, const PackageInfo &info);
// Never throws: a value that is not an object gives every default.
void from_json(const nlohmann::json &j, PackageInfo &info);

// The exact bytes of "package.json". Throws the JSON library's error for text that is not UTF-8.
std::string package_info_text(const PackageInfo &info);

// Reads the bytes of "package.json". Text that is not JSON throws the JSON library's parse error.
PackageInfo parse_package_info(std::string_view text);

} // namespace tcv::packaging
