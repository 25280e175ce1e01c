#include "render/text/title_font.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tcv {
namespace {

struct WeightName {
    QString name;
    int weight;
};

// Sorted by name length, shortest first; equal lengths in ascending text order.
const std::vector<WeightName> &weightsByLength()
{
    static const std::vector<WeightName> table = [] {
        std::vector<WeightName> names{
            {"thin", 100},       {"ultralight", 200}, {"extralight", 200}, {"light", 300},
            {"book", 400},       {"regular", 400},    {"plain", 400},      {"normal", 400},
            {"roman", 400},      {"medium", 500},     {"demi", 600},       {"demibold", 600},
            {"semibold", 600},   {"bold", 700},       {"extrabold", 800},  {"heavy", 900},
            {"heavyface", 900},  {"black", 900},      {"ultra", 900},      {"ultrablack", 900},
            {"fat", 1000},       {"extrablack", 1000}, {"obese", 1000}};
        std::stable_sort(names.begin(), names.end(), [](const WeightName &a, const WeightName &b) {
            if (a.name.size() != b.name.size())
                return a.name.size() < b.name.size();
            return a.name < b.name;
        });
        return names;
    }();
    return table;
}

TitleFont::Fields fieldsOf(const TitleFontPart &part)
{
    TitleFont::Fields fields;
    if (!part.family.empty())
        fields.family = part.family;
    if (!part.style.empty())
        fields.style = part.style;
    fields.size = part.size;
    fields.underline = part.underline;
    fields.outline = part.outline;
    return fields;
}

} // namespace

TitleFont::TitleFont(const Fields &defaults_) : defaults(defaults_)
{
    if (defaults.size && *defaults.size >= 1)
        font.setPixelSize(*defaults.size);
}

TitleFont::TitleFont(const QString &family_, const Fields &defaults_)
    : font(family_), family(family_.toStdString()), defaults(defaults_)
{
    if (defaults.size && *defaults.size >= 1)
        font.setPixelSize(*defaults.size);
}

TitleFont::TitleFont(const QFont &font_, const Fields &defaults_) : font(font_), defaults(defaults_)
{
    if (font.pixelSize() >= 1) {
        if (!defaults.size || font.pixelSize() != *defaults.size)
            size = font.pixelSize();
    } else if (defaults.size && *defaults.size >= 1) {
        font.setPixelSize(*defaults.size);
    }
    style = style_name(font);
}

TitleFont::TitleFont(const TitleFontPart &part, const TitleFontPart &defaultPart)
    : defaults(fieldsOf(defaultPart))
{
    if (!part.family.empty()) {
        family = part.family;
        font = QFont(QString::fromStdString(part.family));
    }
    if (!part.style.empty()) {
        style = part.style;
        const QString words = QString::fromStdString(part.style);
        set_weight_from_style(words);
        set_italic_from_style(words);
    }
    if (part.size > 0) {
        font.setPixelSize(part.size);
        if (part.size != defaultPart.size)
            size = part.size;
    }
    font.setUnderline(part.underline);
    if (part.underline != defaultPart.underline)
        underline = part.underline;
    if (part.outline != defaultPart.outline)
        outline = part.outline;
}

void TitleFont::set_pixel_size(int px)
{
    if (px < 1) {
        size.reset();
        return;
    }
    font.setPixelSize(px);
    if (!defaults.size || px != *defaults.size)
        size = px;
    else
        size.reset();
}

void TitleFont::set_weight(int weight)
{
    weight = std::clamp(weight, 100, 1000);
    weight = ((weight + 50) / 100) * 100;
    font.setWeight(static_cast<QFont::Weight>(weight));
    style = style_name(font);
}

void TitleFont::set_italic(bool italic)
{
    font.setItalic(italic);
    style = style_name(font);
}

void TitleFont::set_weight_from_style(const QString &words)
{
    const QString lowered = words.toLower();
    const auto &table = weightsByLength();
    int weight = 400;
    for (auto it = table.rbegin(); it != table.rend(); ++it) {
        if (lowered.contains(it->name)) {
            weight = it->weight;
            break;
        }
    }
    set_weight(weight);
}

void TitleFont::set_italic_from_style(const QString &words)
{
    set_italic(words.contains(u"italic", Qt::CaseInsensitive)
               || words.contains(u"oblique", Qt::CaseInsensitive));
}

void TitleFont::set_weight_from_name(const QString &name)
{
    const QString lowered = name.toLower();
    int weight = 400;
    for (const auto &entry : weightsByLength()) {
        if (entry.name.contains(lowered)) {
            weight = entry.weight;
            break;
        }
    }
    set_weight(weight);
}

std::optional<std::string> TitleFont::style_name(const QFont &font)
{
    std::string text;
    if (font.weight() >= 501)
        text += "Bold";
    if (font.style() != QFont::StyleNormal)
        text += "Italic";
    if (text.empty())
        return std::nullopt;
    return text;
}

const TitleFont::Fields &TitleFont::layout_defaults()
{
    static const Fields fields{std::nullopt, std::nullopt, 16, false, 2};
    return fields;
}

} // namespace tcv
