#include "render/keys/title_style_font.h"

#include "render/text/title_font.h"

namespace tcv {

QFont toFont(const TitleStyle &style)
{
    const TitleFontPart part{style.font_family, style.font_style, style.font_size, style.underline,
                             style.outline_thickness};
    return TitleFont(part, default_title_font).font;
}

} // namespace tcv
