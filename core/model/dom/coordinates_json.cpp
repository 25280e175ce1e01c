#include "core/model/dom/coordinates_json.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tcv {
namespace {

std::optional<std::int32_t> leading_number(std::string_view text)
{
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc())
        return std::nullopt;
    return value;
}

} // namespace

void from_json(const nlohmann::json &j, Coordinates &position)
{
    position = Coordinates{-1, -1};
    if (!j.is_string())
        return;
    const std::string_view text = j.get_ref<const std::string &>();
    const auto comma = text.find(',');
    if (comma == std::string_view::npos)
        return;
    const auto column = leading_number(text.substr(0, comma));
    const auto row = leading_number(text.substr(comma + 1));
    if (column && row)
        position = Coordinates{*column, *row};
}

} // namespace tcv

namespace tcv::dom {

Coordinates coordinates_from_json(const nlohmann::json &j)
{
    if (!j.is_string())
        throw nlohmann::json::type_error::create(302, std::string("type must be string, but is ") + j.type_name(), &j);
    Coordinates position;
    tcv::from_json(j, position);
    return position;
}

} // namespace tcv::dom
