#pragma once
// The default title styles that the user saved in the preferences group "default_title_styles",
// one JSON text per controller type name ("Keypad", "Encoder").

#include <functional>
#include <optional>
#include <string>

#include "core/model/dom/title_style.h"

namespace tcv {

// Reads the saved JSON text under a controller type name; no value when none is saved.
using saved_title_style_reader_t = std::function<std::optional<std::string>(const std::string &type_name)>;

// Replaces the reader; an empty one reads nothing. The preferences store installs its own.
void set_saved_title_style_reader(saved_title_style_reader_t reader);

// The built-in default title style: white, bottom, 12 pixels, outline 2, shown.
TitleStyle builtin_title_style();

// The style the user saved for the kind (1 "Keypad", 2 "Encoder") when it reads as a title
// style, else the built-in default.
TitleStyle saved_or_builtin_title_style(int kind);

} // namespace tcv
