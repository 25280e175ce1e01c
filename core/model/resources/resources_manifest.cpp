#include "core/model/resources/resources_manifest.h"

#include <array>
#include <cstdint>

#include "core/base/util/json_values.h"
#include "core/base/util/string_helpers.h"

namespace tcv::resources {

std::optional<uuids::uuid> parse_resource_id(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, text.size() - 2);
    std::array<std::uint8_t, 16> bytes{};
    std::size_t digits = 0;
    for (char c : text) {
        if (c == '-')
            continue;
        const int value = tcv::hex_digit_value(c);
        if (value < 0 || digits == 32)
            return std::nullopt;
        bytes[digits / 2] = static_cast<std::uint8_t>(bytes[digits / 2] << 4 | value);
        ++digits;
    }
    if (digits != 32)
        return std::nullopt;
    return uuids::uuid(bytes);
}

entries_t entries_from_manifest(const nlohmann::json &manifest)
{
    entries_t entries;
    if (!manifest.is_object())
        return entries;
    const auto resources = manifest.find("resources");
    if (resources == manifest.end() || resources->is_null())
        return entries;
    // Arrays and single values are walked as the JSON library iterates them: their names are no
    // id text, so they give at most one entry, under the nil id.
    for (const auto &item : resources->items()) {
        const uuids::uuid id = parse_resource_id(item.key()).value_or(uuids::uuid());
        entries[id] = tcv::json_string_value(item.value(), "file", "");
    }
    return entries;
}

nlohmann::json manifest_from_entries(const entries_t &entries)
{
    nlohmann::json manifest;
    manifest["resources"] = nullptr;
    for (const auto &[id, path] : entries)
        manifest["resources"][uuids::to_string(id)] = {{"file", path.generic_string()}};
    return manifest;
}

bool is_external(const std::filesystem::path &entry_path)
{
    return entry_path.has_root_directory();
}

} // namespace tcv::resources
