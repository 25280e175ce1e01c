#include "core/model/dom/controller_kind.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

namespace tcv {
namespace {

using NamedKind = std::pair<Controller::Value, const char *>;
constexpr std::array<NamedKind, 3> kind_names{{
    {Controller::Keypad, "Keypad"},
    {Controller::Encoder, "Encoder"},
    {Controller::Quil, "Quil"},
}};

} // namespace

Controller controller_type_from_string(const std::string &name)
{
    for (const auto &[kind, text] : kind_names)
        if (name == text)
            return kind;
    return Controller::none;
}

void to_json(nlohmann::json &j, const Controller &kind)
{
    for (const auto &[value, text] : kind_names)
        if (kind == value) {
            j = text;
            return;
        }
    j = kind_names.front().second;
}

void from_json(const nlohmann::json &j, Controller &kind)
{
    for (const auto &[value, text] : kind_names)
        if (j == text) {
            kind = value;
            return;
        }
    kind = kind_names.front().first;
}

void to_json(nlohmann::json &j, const Controller::Value &kind)
{
    to_json(j, Controller(kind));
}

void from_json(const nlohmann::json &j, Controller::Value &kind)
{
    Controller read;
    from_json(j, read);
    kind = static_cast<Controller::Value>(read.value);
}

} // namespace tcv
