#include "core/base/util/json_values.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace tcv {
namespace {

const nlohmann::json *find_member(const nlohmann::json &value, std::string_view key)
{
    if (!value.is_object())
        return nullptr;
    const auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

template <typename T>
std::optional<int> to_int(T number)
{
    if constexpr (std::is_floating_point_v<T>) {
        // Converting a non-finite or out-of-range double to int is undefined; refuse it instead.
        const T cut = std::trunc(number);
        if (!std::isfinite(cut) || cut < T(std::numeric_limits<int>::min())
            || cut > T(std::numeric_limits<int>::max()))
            return std::nullopt;
        return static_cast<int>(cut);
    } else {
        if (!std::in_range<int>(number))
            return std::nullopt;
        return static_cast<int>(number);
    }
}

std::optional<int> read_int(const nlohmann::json &value, std::string_view key)
{
    const nlohmann::json *member = find_member(value, key);
    if (!member)
        return std::nullopt;
    switch (member->type()) {
    case nlohmann::json::value_t::number_integer:
        return to_int(member->get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
        return to_int(member->get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
        return to_int(member->get<double>());
    case nlohmann::json::value_t::string:
        try {
            return std::stoi(member->get_ref<const std::string &>(), nullptr, 10);
        } catch (const std::logic_error &) { // invalid_argument or out_of_range
            return std::nullopt;
        }
    default:
        return std::nullopt;
    }
}

std::string as_path(std::string text)
{
    if (const auto zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

const std::string *string_member(const nlohmann::json &value, std::string_view key)
{
    const nlohmann::json *member = find_member(value, key);
    if (!member || !member->is_string())
        return nullptr;
    return &member->get_ref<const std::string &>();
}

} // namespace

int json_int_value(const nlohmann::json &value, std::string_view key, int default_value)
{
    return read_int(value, key).value_or(default_value);
}

std::optional<int> json_int_or_string_value(const nlohmann::json &value, std::string_view key)
{
    return read_int(value, key);
}

std::string json_string_value(const nlohmann::json &value, std::string_view key,
                              const std::string &default_value)
{
    const std::string *text = string_member(value, key);
    return text ? as_path(*text) : default_value;
}

std::optional<std::string> json_optional_string(const nlohmann::json &value, std::string_view key)
{
    const std::string *text = string_member(value, key);
    if (!text || text->empty())
        return std::nullopt;
    return *text;
}

std::optional<std::string> json_optional_path(const nlohmann::json &value, std::string_view key)
{
    const std::string *text = string_member(value, key);
    if (!text || text->empty())
        return std::nullopt;
    return as_path(*text);
}

} // namespace tcv
