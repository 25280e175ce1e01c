#include "core/model/dom/v10_state.h"

#include <array>

#include "core/model/dom/json_forms.h"
#include "core/base/util/json_values.h"

namespace tcv::dom::profile::v10 {
namespace {

constexpr std::array<const char *, 7> style_members{
    "TitleShow", "TitleColor", "TitleAlignment", "FFamily", "FSize", "FStyle", "FUnderline",
};

bool has_style_member(const nlohmann::json &j)
{
    return dom::forms::has_any_member(j, style_members);
}

} // namespace

void read_state(const nlohmann::json &j, ActionState &state)
{
    state.Image = tcv::json_string_value(j, "Image", {});
    state.Title = tcv::json_optional_string(j, "Title");
    if (!has_style_member(j)) {
        state.Style.reset();
        return;
    }

    auto style = tcv::TitleStyle::defaults_for(tcv::Controller::Keypad);
    if (auto color = tcv::json_optional_string(j, "TitleColor"))
        style.color = *color;
    if (const auto *alignment = forms::member(j, "TitleAlignment"))
        style.alignment = alignment->get<tcv::TitleAlignment>();
    if (auto family = tcv::json_optional_string(j, "FFamily"))
        style.font_family = *family;
    if (auto font_style = tcv::json_optional_string(j, "FStyle"))
        style.font_style = *font_style;
    style.font_size = tcv::json_int_value(j, "FSize", style.font_size);
    if (auto underline = tcv::json_optional_string(j, "FUnderline"))
        style.underline = *underline == "on";
    if (auto show = tcv::json_optional_string(j, "TitleShow"))
        style.show_title = *show == "show";
    state.Style = std::move(style);
}

} // namespace tcv::dom::profile::v10
