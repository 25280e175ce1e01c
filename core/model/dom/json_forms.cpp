#include "core/model/dom/json_forms.h"

namespace tcv::dom::forms {

const nlohmann::json *member(const nlohmann::json &j, const char *key)
{
    if (!j.is_object())
        return nullptr;
    const auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

std::string text(const nlohmann::json &j, const char *key)
{
    const auto *m = member(j, key);
    return m && m->is_string() ? m->get<std::string>() : std::string();
}

bool flag(const nlohmann::json &j, const char *key)
{
    return optional_flag(j, key).value_or(false);
}

std::optional<bool> optional_flag(const nlohmann::json &j, const char *key)
{
    const auto *m = member(j, key);
    if (!m || !m->is_boolean())
        return std::nullopt;
    return m->get<bool>();
}

uuids::uuid uuid(const nlohmann::json &j, const char *key)
{
    const auto *m = member(j, key);
    if (!m || !m->is_string())
        return {};
    return uuids::uuid::from_string(m->get_ref<const std::string &>()).value_or(uuids::uuid());
}

std::string ascii_lower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool has_any_member(const nlohmann::json &j, std::span<const char *const> keys)
{
    if (!j.is_object())
        return false;
    for (const char *key : keys)
        if (j.contains(key))
            return true;
    return false;
}

} // namespace tcv::dom::forms
