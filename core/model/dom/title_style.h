#pragma once
// How the title of an action state is drawn, its JSON form and the default style per controller
// kind.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tcv {

enum class TitleAlignment : std::int32_t { bottom = 0, top = 1, middle = 2 };

// Words "bottom", "top", "middle" (exact case); anything else reads as bottom, and a value
// outside the three is written "bottom".
void to_json(nlohmann::json &j, const TitleAlignment &alignment);
void from_json(const nlohmann::json &j, TitleAlignment &alignment);

struct TitleStyle {
    TitleAlignment alignment = TitleAlignment::bottom;
    std::string color;
    std::string font_family;
    std::string font_style;
    std::int32_t font_size = 0;
    bool underline = false;
    std::int32_t outline_thickness = 0;
    bool show_title = false;

    friend bool operator==(const TitleStyle &, const TitleStyle &) = default;

    // The default style registered for a controller kind; the Keypad kind's style for a kind
    // without an entry. Built-in defaults are registered for Keypad, Encoder and Quil.
    static TitleStyle defaults_for(int controller_kind);
    static void set_defaults_for(int controller_kind, const TitleStyle &style);

    // Compact JSON text of the style, as the preferences keep the user's defaults; empty when the
    // style cannot be written (texts that are not UTF-8).
    static std::string to_json_text(const TitleStyle &style);
    // The style of a JSON object text; no value for text that is not a JSON object.
    static std::optional<TitleStyle> from_json_text(const std::string &text);
};

// The eight members "ShowTitle", "TitleColor", "TitleAlignment", "FontFamily", "FontStyle",
// "FontSize", "FontUnderline", "OutlineThickness". Reading starts from the Keypad default and
// keeps it for every member that is missing or has the wrong form.
void to_json(nlohmann::json &j, const TitleStyle &style);
void from_json(const nlohmann::json &j, TitleStyle &style);

// True when the object carries at least one of the eight members.
bool has_title_style_member(const nlohmann::json &j);

} // namespace tcv
