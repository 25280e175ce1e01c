#pragma once
// The font of a title: a QFont built from title font fields (family, style words, pixel size,
// underline, outline) against default fields, remembering which fields differ from the defaults.
// Style words such as "Bold Italic" or "extralight" become a weight and an italic flag.

#include <optional>
#include <string>

#include <QFont>
#include <QString>

namespace tcv {

// The font part of a title style.
struct TitleFontPart {
    std::string family; // empty: the system font
    std::string style;  // empty: plain
    int size = 0;       // pixels
    bool underline = false;
    int outline = 0;    // outline thickness
};

// Key titles: empty family and style, 12 pixels, no underline, outline 2.
inline const TitleFontPart default_title_font{"", "", 12, false, 2};

class TitleFont {
public:
    struct Fields {
        std::optional<std::string> family;
        std::optional<std::string> style;
        std::optional<int> size;
        std::optional<bool> underline;
        std::optional<int> outline;
    };

    explicit TitleFont(const Fields &defaults);
    TitleFont(const QString &family, const Fields &defaults);
    TitleFont(const QFont &font, const Fields &defaults);
    // Key titles: the font part of a title style against the default font part.
    TitleFont(const TitleFontPart &part, const TitleFontPart &defaults);

    // Below 1 leaves the font as it is and forgets the explicit size.
    void set_pixel_size(int px);
    // Clamped to 100..1000 and rounded to a multiple of 100 (50 rounds up).
    void set_weight(int weight);
    void set_italic(bool italic);
    // The weight of the longest weight name that occurs in the words; 400 when none does.
    void set_weight_from_style(const QString &words);
    // Italic when the words hold "italic" or "oblique" (any case).
    void set_italic_from_style(const QString &words);
    // The weight of the shortest weight name that contains the text; 400 when none does.
    void set_weight_from_name(const QString &name);

    // "Bold" (weight above 500) followed by "Italic"; no value when neither applies.
    static std::optional<std::string> style_name(const QFont &font);
    // Layout text: no family, no style, 16 pixels, no underline, outline 2.
    static const Fields &layout_defaults();

    QFont font;
    std::optional<std::string> family;
    std::optional<std::string> style;
    std::optional<int> size;
    std::optional<bool> underline;
    std::optional<int> outline;
    Fields defaults;
};

} // namespace tcv
