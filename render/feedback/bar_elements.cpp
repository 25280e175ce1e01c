#include "render/feedback/bar_elements.h"

#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPolygonF>

using namespace feedback_values;

namespace {

constexpr int kGradientBit = 4096;

// A number pair from null (the fallback), a list of exactly two numbers, or a map with "min" and
// "max" (a missing one keeps the current value).
template <typename T>
bool readRange(const QVariant &value, T fallbackMin, T fallbackMax, T &min, T &max,
               std::optional<T> (*convert)(const QVariant &))
{
    if (isNull(value)) {
        min = fallbackMin;
        max = fallbackMax;
        return true;
    }
    T newMin = min, newMax = max;
    if (value.metaType().id() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        if (list.size() != 2)
            return false;
        const auto a = convert(list[0]);
        const auto b = convert(list[1]);
        if (!a || !b)
            return false;
        newMin = *a;
        newMax = *b;
    } else if (value.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        if (map.contains(QStringLiteral("min"))) {
            const auto a = convert(map.value(QStringLiteral("min")));
            if (!a)
                return false;
            newMin = *a;
        }
        if (map.contains(QStringLiteral("max"))) {
            const auto b = convert(map.value(QStringLiteral("max")));
            if (!b)
                return false;
            newMax = *b;
        }
    } else {
        return false;
    }
    if (newMin >= newMax)
        return false;
    min = newMin;
    max = newMax;
    return true;
}

// A bar brush: null gives the fallback, a text is a brush text, else a colour value.
std::optional<QBrush> readBarBrush(const QVariant &value, const QColor &fallback)
{
    if (isNull(value))
        return QBrush(fallback);
    if (isText(value)) {
        QBrush brush = brushFromText(value.toString());
        if (brush.style() == Qt::NoBrush)
            return std::nullopt;
        return brush;
    }
    const auto color = toColor(value);
    if (!color)
        return std::nullopt;
    return QBrush(*color);
}

std::optional<QColor> readBarColor(const QVariant &value, const QColor &fallback)
{
    if (isNull(value))
        return fallback;
    return toColor(value);
}

} // namespace

// ---- plain bar ------------------------------------------------------------------------------

CBarElement::CBarElement(const QRect &geometry, int subtype)
    : CElementImp(geometry), m_subtype(subtype)
{
}

QRectF CBarElement::barRect() const
{
    const QSize content = contentSize();
    const double m = m_barOutlineWidth + m_barBorderWidth / 2.0;
    return QRectF(m, m, content.width() - 2 * m, content.height() - 2 * m);
}

CBarElement::error_t CBarElement::rebuildShape()
{
    m_barRect = barRect();
    m_shape = QPainterPath();
    const double x = m_barRect.x(), y = m_barRect.y();
    const double w = m_barRect.width(), h = m_barRect.height();
    switch (shapeKind()) {
    case 0:
    case 1:
        m_shape.addRect(m_barRect);
        break;
    case 2:
        m_shape.addPolygon(QPolygonF({{x, y + h}, {x + w, y + h}, {x + w, y}, {x, y + 2 * h / 3}}));
        m_shape.closeSubpath();
        break;
    case 3:
        m_shape.addPolygon(QPolygonF(
            {{x, y + h}, {x + w, y + h}, {x + w, y}, {x + w / 2, y + h / 2}, {x, y}}));
        m_shape.closeSubpath();
        break;
    case 4:
        m_shape.addRoundedRect(m_barRect, h / 2, h / 2);
        break;
    default:
        return eMisused;
    }
    return eSuccess;
}

CBarElement::error_t CBarElement::setSubtype(const QVariant &value, bool keepGradientBit)
{
    const auto number = toInt(value);
    if (!number || *number < 0)
        return eNonsense;
    m_subtype = keepGradientBit ? (*number | kGradientBit) : *number;
    return rebuildShape();
}

CBarElement::error_t CBarElement::setElementProperty(const QVariant &value, const std::string &key)
{
    if (key == "range") {
        return readRange<double>(value, 0.0, 100.0, m_min, m_max, &toNumber) ? eSuccess
                                                                              : eNonsense;
    }
    if (key == "subtype")
        return setSubtype(value, false);
    if (key == "border_w") {
        double width = 2.0;
        if (!isNull(value)) {
            const auto number = toNumber(value);
            if (!number || *number < 0.0)
                return eNonsense;
            width = *number;
        }
        m_barBorderWidth = width;
        return rebuildShape();
    }
    if (key == "bar_bg_c" || key == "bar_fill_c") {
        const bool background = key == "bar_bg_c";
        const auto brush = readBarBrush(value, background ? QColor(Qt::darkGray) : QColor(Qt::white));
        if (!brush)
            return eNonsense;
        (background ? m_barBackground : m_barFill) = *brush;
        return eSuccess;
    }
    if (key == "bar_border_c" || key == "outline_c") {
        const bool border = key == "bar_border_c";
        const auto color = readBarColor(value, border ? QColor(Qt::white) : QColor(30, 30, 30, 180));
        if (!color)
            return eNonsense;
        (border ? m_barBorderColor : m_barOutlineColor) = *color;
        return eSuccess;
    }
    if (key == "outline_w") {
        const auto width = toNonNegativeInt(value, 2);
        if (!width)
            return eNonsense;
        m_barOutlineWidth = *width;
        return eSuccess;
    }
    if (key == "bar_h")
        return rebuildShape();
    return CElementImp::setElementProperty(value, key);
}

CBarElement::error_t CBarElement::acceptValue(const QVariant &value)
{
    if (m_shape.isEmpty())
        rebuildShape();
    const auto number = isNull(value) ? std::nullopt : toNumber(value);
    if (!number || *number < m_min || *number > m_max)
        return eNonsense;
    m_value = *number;
    return eSuccess;
}

void CBarElement::paintHalo(QPainter &painter, const QPainterPath &path) const
{
    if (m_barOutlineWidth <= 0)
        return;
    QPainterPathStroker stroker;
    stroker.setWidth(2.0 * m_barOutlineWidth);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    const QPainterPath halo = stroker.createStroke(path).united(path).simplified();
    const QSize content = contentSize();
    painter.setClipPath(halo, Qt::ReplaceClip);
    painter.fillRect(QRectF(0, 0, content.width(), content.height()), m_barOutlineColor);
}

void CBarElement::paintContent(QPainter &painter)
{
    if (m_shape.isEmpty())
        rebuildShape();
    const QSize content = contentSize();
    const QRectF area(0, 0, content.width(), content.height());

    paintHalo(painter, m_shape);
    painter.setClipPath(m_shape, Qt::ReplaceClip);
    painter.fillRect(area, m_barBackground);

    const double x = m_barRect.x(), y = m_barRect.y();
    const double w = m_barRect.width(), h = m_barRect.height();
    const double v = m_value;
    QPainterPath fill;
    switch (m_subtype) {
    case 0:
    case 2:
    case 4: {
        const double f = v < m_min ? 0.0 : (v > m_max ? w : w * (v - m_min) / (m_max - m_min));
        if (m_subtype == 4)
            fill.addRoundedRect(QRectF(x, y, f, h), h / 2, h / 2);
        else
            fill.addRect(QRectF(x, y, f, h));
        break;
    }
    case 1:
    case 3: {
        const double mid = m_min + (m_max - m_min) / 2.0;
        const double half = w / 2.0;
        if (v > mid) {
            const double width = v > m_max ? half : half * (v - mid) / (m_max - mid);
            fill.addRect(QRectF(x + half, y, width, h));
        } else if (v < mid) {
            const double width = v < m_min ? half : half * (mid - v) / (mid - m_min);
            fill.addRect(QRectF(x + half - width, y, width, h));
        } else {
            fill.addRect(QRectF(x + half, y, 1, h));
        }
        break;
    }
    default:
        break;
    }
    if (!fill.isEmpty())
        painter.fillPath(fill, m_barFill);
    painter.setClipping(false);

    if (m_barBorderWidth > 0.0) {
        QPen pen(m_barBorderColor, m_barBorderWidth);
        if (m_barBorderWidth > 2.0) {
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
        } else {
            pen.setCapStyle(Qt::SquareCap);
            pen.setJoinStyle(shapeKind() == 4 ? Qt::BevelJoin : Qt::MiterJoin);
        }
        painter.strokePath(m_shape, pen);
    }
}

// ---- gradient bar ---------------------------------------------------------------------------

CGBarElement::CGBarElement(const QRect &geometry) : CBarElement(geometry, kGradientBit) {}

QRectF CGBarElement::barRect() const
{
    const QSize content = contentSize();
    const double m = m_barOutlineWidth + m_barBorderWidth / 2.0;
    const double cw = content.width(), ch = content.height();
    if (m_handleType == 0)
        return QRectF(m, m + ch / 2 - m_trackHeight / 2, cw - 2 * m, m_trackHeight - 2 * m);
    return QRectF(m, m, cw - 2 * m, m_trackHeight - 2 * m);
}

CGBarElement::error_t CGBarElement::rebuildHandle()
{
    m_handle = QPainterPath();
    const double ch = contentSize().height();
    const double m = m_barOutlineWidth + m_barBorderWidth;
    const double H = ch - 2 * m;
    if (m_handleType == 0) {
        m_handle.addRoundedRect(QRectF(m + H / 4, (H - m_trackHeight) / 2, H / 2, H), 2.0, 2.0);
    } else if (m_handleType == 1) {
        m_handle.addPolygon(QPolygonF({{m, H}, {m + H / 2, H - H * m_trackHeight / ch}, {m + H, H}}));
        m_handle.closeSubpath();
    } else {
        return eMisused;
    }
    return eSuccess;
}

CGBarElement::error_t CGBarElement::setElementProperty(const QVariant &value,
                                                       const std::string &key)
{
    if (key == "subtype")
        return setSubtype(value, true);
    if (key == "border_w") {
        const error_t result = CBarElement::setElementProperty(value, key);
        return result == eSuccess ? rebuildHandle() : result;
    }
    if (key == "handletype") {
        const auto number = toInt(value);
        if (!number || *number < 0)
            return eNonsense;
        m_handleType = *number;
        if (const error_t handle = rebuildHandle(); handle != eSuccess)
            return handle;
        return CBarElement::setElementProperty(m_trackHeight, "bar_h");
    }
    if (key == "handle_bg_c") {
        const auto color = readBarColor(value, QColor());
        if (!color)
            return eNonsense;
        m_handleColor = *color;
        return eSuccess;
    }
    if (key == "bar_h") {
        double height = 10.0;
        if (!isNull(value)) {
            const auto number = toNumber(value);
            if (!number || *number < 0.0)
                return eNonsense;
            height = *number;
        }
        m_trackHeight = height;
        const error_t handle = rebuildHandle();
        if (handle != eSuccess)
            return handle;
        return CBarElement::setElementProperty(value, key);
    }
    return CBarElement::setElementProperty(value, key);
}

CGBarElement::error_t CGBarElement::acceptValue(const QVariant &value)
{
    if (m_handle.isEmpty())
        rebuildHandle();
    return CBarElement::acceptValue(value);
}

QColor CGBarElement::gradientColorAt(const QBrush &brush, double t)
{
    const QGradient *gradient = brush.gradient();
    if (!gradient)
        return brush.color();
    const QGradientStops stops = gradient->stops();
    if (stops.isEmpty())
        return QColor();
    if (stops.size() == 1)
        return stops.front().second;
    QColor color = stops.back().second;
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (stops[i].first > t) {
            const double f = (stops[i].first - t) / (stops[i].first - stops[i - 1].first);
            const QColor &a = stops[i - 1].second;
            const QColor &b = stops[i].second;
            auto mix = [f](int x, int y) {
                return static_cast<int>(std::lround(f * x + (1.0 - f) * y));
            };
            color = QColor(mix(a.red(), b.red()), mix(a.green(), b.green()),
                           mix(a.blue(), b.blue()), stops.back().second.alpha());
            break;
        }
    }
    return color;
}

void CGBarElement::paintContent(QPainter &painter)
{
    painter.save();
    CBarElement::paintContent(painter);
    painter.restore();
    if (m_handle.isEmpty())
        rebuildHandle();
    const QSize content = contentSize();
    const double s = content.width() - content.height();
    const double v = m_value;
    const int x = v < m_min ? 0
                  : v > m_max
                      ? static_cast<int>(s)
                      : static_cast<int>((v - m_min) * s / (m_max - m_min));
    painter.translate(x, 0);
    if (m_barOutlineWidth > 0) {
        painter.save();
        paintHalo(painter, m_handle);
        painter.restore();
    }
    QBrush handleBrush;
    if (m_handleColor.isValid()) {
        handleBrush = QBrush(m_handleColor);
    } else if (m_barBackground.gradient()) {
        const double t = std::clamp((v - m_min) / (m_max - m_min), 0.0, 1.0);
        const QColor color = gradientColorAt(m_barBackground, t);
        handleBrush = color.isValid() ? QBrush(color) : QBrush();
    } else {
        handleBrush = m_barBackground;
    }
    if (handleBrush.style() != Qt::NoBrush)
        painter.fillPath(m_handle, handleBrush);
    if (m_barBorderWidth > 0.0) {
        QPen pen(m_barBorderColor, m_barBorderWidth);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(m_handle, pen);
    }
}

// ---- segmented bar --------------------------------------------------------------------------

CSBarElement::CSBarElement(const QRect &geometry) : CBarElement(geometry, kGradientBit) {}

CSBarElement::error_t CSBarElement::setElementProperty(const QVariant &value,
                                                       const std::string &key)
{
    if (key == "range")
        return readRange<int>(value, 0, 10, m_segMin, m_segMax, &toInt) ? eSuccess : eNonsense;
    if (key == "grid") {
        int grid = 1;
        if (isNull(value)) {
        } else if (value.metaType().id() == QMetaType::Bool) {
            grid = value.toBool() ? 1 : 0;
        } else {
            const auto number = toInt(value);
            if (!number || *number >= 2)
                return eNonsense;
            grid = *number;
        }
        m_grid = grid;
        return eSuccess;
    }
    if (key == "subtype")
        return setSubtype(value, true);
    return CBarElement::setElementProperty(value, key);
}

CSBarElement::error_t CSBarElement::acceptValue(const QVariant &value)
{
    const auto number = isNull(value) ? std::nullopt : toInt(value);
    if (!number || *number < m_min || *number > m_max)
        return eNonsense;
    m_intValue = *number;
    return eSuccess;
}

void CSBarElement::paintContent(QPainter &painter)
{
    CBarElement::paintContent(painter);
    painter.setClipPath(m_shape, Qt::ReplaceClip);
    const QRectF r = barRect();
    const int span = m_segMax - m_segMin;
    if (m_grid != 1) {
        const double x = m_intValue < m_segMin ? 0.0
                         : m_intValue > m_segMax
                             ? r.width() - r.height()
                             : (r.width() - r.height()) * (m_intValue - m_segMin) / span;
        if (r.height() > 0)
            painter.fillRect(QRectF(x, 0, r.height(), r.height()), m_barFill);
        return;
    }
    const double sw = r.width() / (span + 1);
    if (m_barBorderWidth > 0.0) {
        QPen pen(m_barFill.color(), m_barBorderWidth);
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::BevelJoin);
        painter.setPen(pen);
        for (int i = 1; i <= span; ++i)
            painter.drawLine(QPointF(i * sw, r.y()), QPointF(i * sw, r.y() + r.height()));
    }
    if (sw > 0 && r.y() + r.height() > 0)
        painter.fillRect(QRectF(m_intValue * sw, r.y(), sw, r.y() + r.height()), m_barFill);
}
