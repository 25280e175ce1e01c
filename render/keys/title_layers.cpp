#include "render/keys/title_layers.h"

#include <cmath>
#include <vector>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include "actions/core/action0.h"
#include "core/model/dom/controller_kind.h"
#include "render/keys/configuration.h"
#include "render/keys/title_style_font.h"

namespace KeysComposer {

namespace {

constexpr std::uint32_t align_top = 1;
constexpr std::uint32_t align_middle = 2;
constexpr double edge_margin = 2.0; // px kept free above a top title and below a bottom one

tcv::TitleStyle style_of_state(const TCVAction0 &action, int state)
{
    const int kind = action.address().controller;
    if (state < 0 || state >= action.stateCount(false))
        return tcv::TitleStyle::defaults_for(kind);
    const auto &states = action.action().States;
    const auto index = action.action().LinkedTitle ? std::size_t(0) : static_cast<std::size_t>(state);
    if (index < states.size() && states[index].Style)
        return *states[index].Style;
    if (!states.empty() && states.front().Style)
        return *states.front().Style;
    return tcv::TitleStyle::defaults_for(kind);
}

} // namespace

// ----- Text layer -----

TextLayer::TextLayer(std::uint32_t id, std::size_t key, int state, QImage slice, LayerContext context)
    : Layer(id, key, state, std::move(slice), context), m_style(tcv::TitleStyle::defaults_for(tcv::Controller::Keypad))
{
    const QSize size = pixel_size(config().titleSize, config().devicePixelRatio);
    // Premultiplied: text drawn into plain ARGB32 keeps premultiplied values, which shows as a
    // dark fringe around every glyph.
    m_textImage = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    m_textImage.setDevicePixelRatio(config().devicePixelRatio);
    m_textImage.fill(Qt::transparent);
}

void TextLayer::overrideStyle(const tcv::TitleStyle &style)
{
    m_style = style;
    m_styleOverridden = true;
    setStatus(LayerStatus::Unevaluated);
}

int TextLayer::draw(QPainter &painter, int)
{
    painter.drawImage(QPointF(0, 0), m_textImage);
    return 0;
}

void TextLayer::loadStyle(const TCVAction0 &action)
{
    if (!m_styleOverridden)
        m_style = style_of_state(action, stateIndex());
}

void TextLayer::applyStyle()
{
    if (m_style.font_family.empty()) {
        m_style.font_family = "Arial";
        m_style.font_style = "Bold";
    }
    m_showTitle = m_style.show_title;
    const Configuration &c = config();
    const double scale = static_cast<double>(c.keySize.height()) / 72.0;

    m_font = tcv::toFont(m_style);
    if (m_font.pixelSize() > 0) {
        const long scaled = std::lround(m_font.pixelSize() * scale);
        if (scaled > 0)
            m_font.setPixelSize(static_cast<int>(scaled));
    }
    m_font.setLetterSpacing(QFont::AbsoluteSpacing, c.devicePixelRatio <= 1.0 ? 1.0 : 0.5);
    m_font.setHintingPreference(c.has(DeviceTarget) ? QFont::PreferNoHinting : QFont::PreferFullHinting);
    m_font.setStyleStrategy(
        static_cast<QFont::StyleStrategy>(QFont::PreferOutline | QFont::PreferAntialias | QFont::NoSubpixelAntialias));

    m_textColor = QColor::fromString(QString::fromStdString(m_style.color));
    m_outlineColor = QColor(30, 30, 30, 180);
    m_outlineWidth = scale * (m_style.outline_thickness < 0 ? 2.0 : static_cast<double>(m_style.outline_thickness));
    m_alignment = static_cast<std::uint32_t>(m_style.alignment);
    m_laidOut.reset();
}

void TextLayer::takeStyle(const TCVAction0 &action)
{
    loadStyle(action);
    applyStyle();
}

void TextLayer::layOut(const std::string &text)
{
    if (m_laidOut && *m_laidOut == text)
        return;
    m_laidOut = text;

    m_textImage.fill(Qt::transparent);
    QPainter painter(&m_textImage);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setFont(m_font);
    const QFontMetricsF metrics(m_font, &m_textImage);

    const QStringList lines = QString::fromStdString(text).split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    const double lineHeight = metrics.height();
    const double ascent = metrics.ascent();
    const QSizeF area = m_textImage.deviceIndependentSize();
    const double n = static_cast<double>(lines.size());

    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    Qt::Alignment vertical = Qt::AlignBottom;
    double y0 = area.height() - n * lineHeight - edge_margin;
    if (m_alignment == align_top) {
        vertical = Qt::AlignTop;
        y0 = edge_margin;
    } else if (m_alignment == align_middle) {
        vertical = Qt::AlignVCenter;
        y0 = (area.height() - n * lineHeight) * 0.5;
    }
    option.setAlignment(Qt::AlignHCenter | vertical);

    struct Placed {
        QPointF origin;
        QString line;
    };
    std::vector<Placed> placed;
    QPainterPath outline;
    const QRectF bounds(QPointF(0, 0), area);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.isEmpty())
            continue;
        const double y = y0 + static_cast<double>(i) * lineHeight;
        const double x = painter.boundingRect(bounds, line, option).left();
        const QPointF origin(x, ascent + y);
        if (m_outlineWidth > 0)
            outline.addText(origin, m_font, line);
        placed.push_back({origin, line});
    }
    if (!outline.isEmpty())
        painter.strokePath(outline, QPen(m_outlineColor, m_outlineWidth));
    painter.setPen(m_textColor);
    for (const auto &p : placed)
        painter.drawText(p.origin, p.line);
}

// ----- System title -----

DynSystemTitleLayer::DynSystemTitleLayer(std::size_t key, int state, QImage slice, LayerContext context)
    : TextLayer(DynSystemTitle, key, state, std::move(slice), context)
{
}

std::uint32_t DynSystemTitleLayer::prepare(const TCVAction0 &action)
{
    takeStyle(action);
    return ShowsContent | LookAgain;
}

std::uint32_t DynSystemTitleLayer::occludes() const
{
    return layer_bit(DynTitle) | layer_bit(CustomTitle) | layer_bit(DefaultTitle);
}

std::uint32_t DynSystemTitleLayer::refresh(const TCVAction0 &action)
{
    std::string text;
    if (!action.titleOverride(text, stateIndex()))
        return LookAgain;
    layOut(text);
    return ShowsContent | LookAgain;
}

// ----- Run-time title -----

DynTitleLayer::DynTitleLayer(std::size_t key, int state, QImage slice, LayerContext context)
    : TextLayer(DynTitle, key, state, std::move(slice), context)
{
}

std::uint32_t DynTitleLayer::prepare(const TCVAction0 &action)
{
    takeStyle(action);
    return ShowsContent | LookAgain;
}

std::uint32_t DynTitleLayer::occludes() const
{
    return layer_bit(DefaultTitle);
}

std::uint32_t DynTitleLayer::refresh(const TCVAction0 &action)
{
    if (!showTitle())
        return LookAgain;
    std::string text;
    if (!action.dynamicTitle(text, config().has(DeviceTarget) ? 1 : 0, stateIndex()))
        return LookAgain;
    layOut(text);
    return ShowsContent | LookAgain;
}

// ----- Still titles -----

std::uint32_t StillTitleLayer::prepare(const TCVAction0 &action)
{
    m_text = titleText(action);
    takeStyle(action);
    if (m_text.empty())
        return 0;
    layOut(m_text);
    return ShowsContent;
}

std::uint32_t StillTitleLayer::refresh(const TCVAction0 &)
{
    return showTitle() && !m_text.empty() ? std::uint32_t{ShowsContent} : 0u;
}

CustomTitleLayer::CustomTitleLayer(std::size_t key, int state, QImage slice, LayerContext context)
    : StillTitleLayer(CustomTitle, key, state, std::move(slice), context)
{
}

std::uint32_t CustomTitleLayer::occludes() const
{
    return layer_bit(DynTitle) | layer_bit(DefaultTitle);
}

std::string CustomTitleLayer::titleText(const TCVAction0 &action) const
{
    const int state = stateIndex();
    if (state < 0 || state >= action.stateCount(false))
        return {};
    const auto &states = action.action().States;
    const auto index = action.action().LinkedTitle ? std::size_t(0) : static_cast<std::size_t>(state);
    if (index < states.size() && states[index].Title)
        return *states[index].Title;
    return {};
}

DefaultTitleLayer::DefaultTitleLayer(std::size_t key, int state, QImage slice, LayerContext context)
    : StillTitleLayer(DefaultTitle, key, state, std::move(slice), context)
{
}

std::uint32_t DefaultTitleLayer::occludes() const
{
    return 0;
}

std::string DefaultTitleLayer::titleText(const TCVAction0 &action) const
{
    const int state = stateIndex();
    if (state < 0 || state >= action.stateCount(false))
        return {};
    const auto &states = action.definition().States;
    const auto index = static_cast<std::size_t>(state);
    if (index < states.size() && states[index].Title)
        return *states[index].Title;
    return {};
}

} // namespace KeysComposer
