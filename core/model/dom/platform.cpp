#include "core/model/dom/platform.h"

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tcv::dom {
namespace {

const std::vector<std::pair<Platform, nlohmann::json>> &platform_table()
{
    static const std::vector<std::pair<Platform, nlohmann::json>> table{
        {Platform::unrecognised, nullptr},
        {Platform::any, nullptr},
        {Platform::mac, "mac"},
        {Platform::windows, "windows"},
    };
    return table;
}

} // namespace

void from_json(const nlohmann::json &j, Platform &platform)
{
    for (const auto &[value, text] : platform_table())
        if (j == text) {
            platform = value;
            return;
        }
    platform = platform_table().front().first;
}

void to_json(nlohmann::json &j, const Platform &platform)
{
    for (const auto &[value, text] : platform_table())
        if (value == platform) {
            j = text;
            return;
        }
    j = platform_table().front().second;
}

} // namespace tcv::dom
