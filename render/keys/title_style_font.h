#pragma once
// The font a key title draws with, from the font fields of its title style.

#include <QFont>

#include "core/model/dom/title_style.h"

namespace tcv {

// Family, style words, pixel size and underline of the style, against the key-title defaults.
QFont toFont(const TitleStyle &style);

} // namespace tcv
