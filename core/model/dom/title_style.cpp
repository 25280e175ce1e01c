#include "core/model/dom/title_style.h"

#include <array>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/model/dom/controller_kind.h"
#include "core/model/dom/json_forms.h"
#include "core/base/util/bounded_json.h"
#include "core/base/util/json_values.h"

namespace tcv {
namespace {

using NamedAlignment = std::pair<TitleAlignment, const char *>;
constexpr std::array<NamedAlignment, 3> alignment_words{{
    {TitleAlignment::bottom, "bottom"},
    {TitleAlignment::top, "top"},
    {TitleAlignment::middle, "middle"},
}};

constexpr std::array<const char *, 8> style_members{
    "ShowTitle", "TitleColor", "TitleAlignment", "FontFamily",
    "FontStyle", "FontSize", "FontUnderline", "OutlineThickness",
};

TitleStyle builtin_default()
{
    TitleStyle style;
    style.alignment = TitleAlignment::bottom;
    style.color = "#ffffff";
    style.font_size = 12;
    style.underline = false;
    style.outline_thickness = 2;
    style.show_title = true;
    return style;
}

// Profiles are read on worker threads while the preferences may replace a default.
struct DefaultsTable {
    std::shared_mutex mutex;
    std::unordered_map<int, TitleStyle> styles{
        {Controller::Keypad, builtin_default()},
        {Controller::Encoder, builtin_default()},
        {Controller::Quil, builtin_default()},
    };
};

DefaultsTable &defaults_table()
{
    static DefaultsTable table;
    return table;
}

void read_bool(const nlohmann::json &j, const char *key, bool &field)
{
    if (auto value = dom::forms::optional_flag(j, key))
        field = *value;
}

void read_text(const nlohmann::json &j, const char *key, std::string &field)
{
    if (const auto *m = dom::forms::member(j, key); m && m->is_string())
        field = m->get<std::string>();
}

} // namespace

void to_json(nlohmann::json &j, const TitleAlignment &alignment)
{
    for (const auto &[value, word] : alignment_words)
        if (value == alignment) {
            j = word;
            return;
        }
    j = alignment_words.front().second;
}

void from_json(const nlohmann::json &j, TitleAlignment &alignment)
{
    for (const auto &[value, word] : alignment_words)
        if (j == word) {
            alignment = value;
            return;
        }
    alignment = alignment_words.front().first;
}

TitleStyle TitleStyle::defaults_for(int controller_kind)
{
    auto &table = defaults_table();
    std::shared_lock lock(table.mutex);
    const auto it = table.styles.find(controller_kind);
    return it != table.styles.end() ? it->second : table.styles.at(Controller::Keypad);
}

void TitleStyle::set_defaults_for(int controller_kind, const TitleStyle &style)
{
    auto &table = defaults_table();
    std::unique_lock lock(table.mutex);
    table.styles[controller_kind] = style;
}

std::string TitleStyle::to_json_text(const TitleStyle &style)
{
    try {
        nlohmann::json j = style;
        return j.dump();
    } catch (const nlohmann::json::exception &) {
        return {};
    }
}

std::optional<TitleStyle> TitleStyle::from_json_text(const std::string &text)
{
    const auto j = tcv::parse_bounded_json(text, nullptr);
    if (!j || !j->is_object())
        return std::nullopt;
    return j->get<TitleStyle>();
}

void to_json(nlohmann::json &j, const TitleStyle &style)
{
    j = nlohmann::json{
        {"ShowTitle", style.show_title},
        {"TitleColor", style.color},
        {"TitleAlignment", style.alignment},
        {"FontFamily", style.font_family},
        {"FontStyle", style.font_style},
        {"FontSize", style.font_size},
        {"FontUnderline", style.underline},
        {"OutlineThickness", style.outline_thickness},
    };
}

void from_json(const nlohmann::json &j, TitleStyle &style)
{
    TitleStyle read = TitleStyle::defaults_for(Controller::Keypad);
    read_bool(j, "ShowTitle", read.show_title);
    read_text(j, "TitleColor", read.color);
    if (const auto *m = dom::forms::member(j, "TitleAlignment"))
        read.alignment = m->get<TitleAlignment>();
    read_text(j, "FontFamily", read.font_family);
    read.font_size = json_int_value(j, "FontSize", read.font_size);
    read_text(j, "FontStyle", read.font_style);
    read_bool(j, "FontUnderline", read.underline);
    read.outline_thickness = json_int_value(j, "OutlineThickness", read.outline_thickness);
    style = std::move(read);
}

bool has_title_style_member(const nlohmann::json &j)
{
    return dom::forms::has_any_member(j, style_members);
}

} // namespace tcv
