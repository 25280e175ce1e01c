#include "render/feedback/element_imp.h"

#include <cmath>
#include <map>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "render/feedback/fast_blur.h"

namespace feedback_values {

bool isNull(const QVariant &value)
{
    return !value.isValid() || value.metaType().id() == QMetaType::Nullptr;
}

std::optional<double> toNumber(const QVariant &value)
{
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<int> toInt(const QVariant &value)
{
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

std::optional<int> toNonNegativeInt(const QVariant &value, int fallback)
{
    if (isNull(value))
        return fallback;
    const auto number = toInt(value);
    if (!number || *number < 0)
        return std::nullopt;
    return number;
}

bool isText(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QString;
}

std::string toText(const QVariant &value)
{
    const QByteArray bytes = value.toString().toUtf8();
    return std::string(bytes.constData()); // up to the first zero character
}

std::optional<QColor> toColor(const QVariant &value)
{
    if (isText(value))
        return QColor::fromString(value.toString());
    if (value.metaType().id() == QMetaType::QColor)
        return value.value<QColor>();
    if (!isNull(value) && value.canConvert<QColor>()) {
        QVariant copy = value;
        if (copy.convert(QMetaType::fromType<QColor>()))
            return copy.value<QColor>();
    }
    return std::nullopt;
}

std::optional<QBrush> toBrush(const QVariant &value)
{
    if (isText(value)) {
        QBrush brush = brushFromText(value.toString());
        if (brush.style() == Qt::NoBrush)
            return std::nullopt;
        return brush;
    }
    if (value.metaType().id() == QMetaType::QBrush) {
        QBrush brush = value.value<QBrush>();
        if (brush.style() == Qt::NoBrush)
            return std::nullopt;
        return brush;
    }
    if (auto color = toColor(value); color && color->isValid())
        return QBrush(*color);
    return std::nullopt;
}

} // namespace feedback_values

using namespace feedback_values;

QBrush brushFromText(QStringView text)
{
    QPointF start(0, 0.5), end(1, 0.5);
    struct Prefix {
        QStringView text;
        QPointF start, end;
    };
    static const Prefix prefixes[] = {
        {u"v$", {0.5, 0}, {0.5, 1}},
        {u"h$", {0, 0.5}, {1, 0.5}},
        {u"d1$", {0, 0}, {1, 1}},
        {u"d2$", {0, 0.1}, {1, 0}},
    };
    for (const auto &prefix : prefixes) {
        if (text.startsWith(prefix.text)) {
            text = text.mid(prefix.text.size());
            start = prefix.start;
            end = prefix.end;
            break;
        }
    }
    const auto parts = text.split(u',');
    if (parts.size() == 1)
        return QBrush(QColor::fromString(parts.front().trimmed()));

    std::map<double, QColor> stops;
    for (const auto &part : parts) {
        const auto pieces = part.split(u':');
        if (pieces.size() != 2)
            return QBrush();
        const QStringView position = pieces[0].trimmed();
        const QStringView name = pieces[1].trimmed();
        if (position.isEmpty() || name.isEmpty())
            return QBrush();
        bool ok = false;
        const double at = position.toDouble(&ok);
        const QColor color = QColor::fromString(name);
        if (!ok || at < 0.0 || at > 1.0 || !color.isValid())
            return QBrush();
        stops[at] = color; // a later stop at the same position replaces the earlier one
    }
    QLinearGradient gradient(start, end);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    QGradientStops list;
    for (const auto &[at, color] : stops)
        list.append({at, color});
    gradient.setStops(list);
    return QBrush(gradient);
}

CElementImp::CElementImp(const QRect &geometry) : m_geometry(geometry) {}

CElementImp::~CElementImp() = default;

void CElementImp::stopPlayback() {}

void CElementImp::paintContent(QPainter &) {}

// ---- published properties -------------------------------------------------------------------

QVariant CElementImp::hole() const
{
    return QVariantList{m_hole.first, m_hole.second};
}

void CElementImp::setHole(const QVariant &value)
{
    std::pair<int, int> hole;
    if (isNull(value)) {
        hole = {0, 0};
    } else if (value.metaType().id() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        if (list.size() != 2)
            return;
        hole = {list[0].toInt(), list[1].toInt()};
        if (!(hole.first < hole.second && hole.second <= 0))
            return;
    } else {
        const auto number = toInt(value);
        if (!number)
            return;
        if (*number == 0)
            hole = {0, 0};
        else if (*number < 0)
            hole = {*number, 0};
        else
            return;
    }
    m_hole = hole;
    if (hole == std::pair<int, int>{0, 0})
        discardCache();
    emit invalidated();
}

void CElementImp::setOpacity(const QVariant &value)
{
    double opacity = 1.0;
    if (!isNull(value)) {
        const auto number = toNumber(value);
        if (!number || *number < 0.0 || *number > 1.0)
            return;
        opacity = *number;
    }
    m_opacity.store(opacity);
    emit invalidated();
}

void CElementImp::setBackground(const QVariant &value)
{
    QBrush brush{QColor(Qt::transparent)};
    if (!isNull(value)) {
        const auto parsed = toBrush(value);
        if (!parsed)
            return;
        brush = *parsed;
    }
    m_background = brush;
    discardCache();
    emit invalidated();
}

void CElementImp::setClipping(const QVariant &value)
{
    int clipping = 1;
    if (isNull(value)) {
        clipping = 1;
    } else if (isText(value)) {
        const QString word = value.toString();
        if (word == u"none")
            clipping = 0;
        else if (word == u"fixed")
            clipping = 1;
        else
            return;
    } else {
        const auto number = toNumber(value);
        if (!number || (*number != 0.0 && *number != 1.0))
            return;
        clipping = static_cast<int>(*number);
    }
    m_clipping = clipping;
    emit invalidated();
}

void CElementImp::setTranslate(const QVariant &value)
{
    QPointF point(0, 0);
    const int type = value.metaType().id();
    if (isNull(value)) {
    } else if (type == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        if (list.size() != 2)
            return;
        point = QPointF(list[0].toDouble(), list[1].toDouble());
    } else if (type == QMetaType::QPoint || type == QMetaType::QPointF) {
        point = value.toPointF();
    } else {
        return;
    }
    m_translate.store(point);
    emit invalidated();
}

void CElementImp::setScale(const QVariant &value)
{
    double scale = 1.0;
    if (!isNull(value)) {
        const auto number = toNumber(value);
        if (!number || *number <= 0.0)
            return;
        scale = *number;
    }
    m_scale.store(scale);
    emit invalidated();
}

void CElementImp::setRotate(const QVariant &value)
{
    double rotation = 0.0;
    if (!isNull(value)) {
        const auto number = toNumber(value);
        if (!number || std::abs(*number) > 360.0)
            return;
        rotation = *number;
    }
    m_rotation.store(rotation);
    emit invalidated();
}

void CElementImp::setAnimatedOpacity(double value)
{
    if (!(value >= 0.0 && value <= 1.0))
        return;
    m_opacity.store(value);
    emit innerInvalidated(false);
}

void CElementImp::setAnimatedTranslate(const QPoint &value)
{
    m_translate.store(QPointF(value));
    emit innerInvalidated(false);
}

void CElementImp::setAnimatedScale(double value)
{
    if (!(value >= 0.0 && value <= 1.0))
        return;
    m_scale.store(value);
    emit innerInvalidated(false);
}

void CElementImp::setAnimatedRotate(double value)
{
    if (!(std::abs(value) <= 360.0))
        return;
    m_rotation.store(value);
    emit innerInvalidated(false);
}

// ---- keys and values ------------------------------------------------------------------------

CElementImp::error_t CElementImp::setElementProperty(const QVariant &value, const std::string &key)
{
    // A frame change alters the cached picture.
    auto frameChanged = [this]() {
        discardCache();
        emit invalidated();
        return eAccepted;
    };
    // Numbers of the frame read a text as 0, as the variant system converts it.
    auto plainNumber = [](const QVariant &v) { return v.toDouble(); };

    if (key == "opacity") {
        setOpacity(value);
        return eAccepted;
    }
    if (key == "background") {
        setBackground(value);
        return eAccepted;
    }
    if (key == "default") {
        m_default = isNull(value) ? QVariant() : value;
        return eAccepted;
    }
    if (key == "basepath") {
        m_basePath = toText(value);
        return eAccepted;
    }
    if (key == "border_width" || key == "border_radius") {
        const double number = plainNumber(value);
        if (number < 0.0)
            return eNonsense;
        (key == "border_width" ? m_borderWidth : m_borderRadius) = static_cast<int>(number);
        return frameChanged();
    }
    if (key == "border_color") {
        QBrush brush{QColor(Qt::transparent)};
        if (!isNull(value)) {
            const auto parsed = toBrush(value);
            if (!parsed)
                return eNonsense;
            brush = *parsed;
        }
        m_borderBrush = brush;
        return frameChanged();
    }
    if (key == "outline_c") {
        QColor color(30, 30, 30, 180);
        if (!isNull(value)) {
            const auto parsed = toColor(value);
            if (!parsed)
                return eNonsense;
            color = *parsed;
        }
        m_outlineColor = color;
        return frameChanged();
    }
    if (key == "outline_w") {
        const auto width = toNonNegativeInt(value, 0);
        if (!width)
            return eNonsense;
        m_outlineWidth = *width;
        return frameChanged();
    }
    if (key == "padding") {
        int padding[4] = {0, 0, 0, 0};
        if (isNull(value)) {
        } else if (value.metaType().id() == QMetaType::Int) {
            const int all = value.toInt();
            if (all < 0)
                return eNonsense;
            for (int &side : padding)
                side = all;
        } else if (value.metaType().id() == QMetaType::QVariantList) {
            const QVariantList list = value.toList();
            if (list.size() != 4)
                return eNonsense;
            for (int i = 0; i < 4; ++i) {
                padding[i] = static_cast<int>(plainNumber(list[i]));
                if (padding[i] < 0)
                    return eNonsense;
            }
        } else {
            return eNonsense;
        }
        std::copy(std::begin(padding), std::end(padding), std::begin(m_padding));
        return frameChanged();
    }
    if (key == "background_blur_radius") {
        const double number = plainNumber(value);
        if (number < 0.0)
            return eNonsense;
        m_blurRadius = number;
        emit invalidated();
        return eAccepted;
    }
    return eMisused;
}

CElementImp::error_t CElementImp::acceptValue(const QVariant &value)
{
    return isNull(value) ? eAccepted : eMisused;
}

CElementImp::error_t CElementImp::applyValue(const QVariant &value)
{
    const QVariant &effective = (isNull(value) && m_default.isValid()) ? m_default : value;
    const error_t result = acceptValue(effective);
    if (result == eAccepted)
        return eSuccess;
    if (result != eSuccess)
        return result;
    discardCache();
    emit invalidated();
    return eSuccess;
}

// ---- painting -------------------------------------------------------------------------------

QRect CElementImp::contentRect() const
{
    return QRect(QPoint(m_geometry.left() + m_borderWidth + m_padding[0],
                        m_geometry.top() + m_borderWidth + m_padding[1]),
                 QPoint(m_geometry.right() - m_borderWidth - m_padding[2],
                        m_geometry.bottom() - m_borderWidth - m_padding[3]));
}

QTransform CElementImp::elementTransform() const
{
    const double rotation = m_rotation.load();
    const double scale = m_scale.load();
    if (rotation == 0.0 && scale == 1.0)
        return QTransform();
    const QPoint c((m_geometry.left() + m_geometry.right()) / 2,
                   (m_geometry.top() + m_geometry.bottom()) / 2);
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate(rotation);
    t.scale(scale, scale);
    t.translate(-c.x(), -c.y());
    return t;
}

void CElementImp::render(QPainter &painter, const QPoint &origin,
                         const std::optional<QImage> &backdrop,
                         const std::optional<QImage> &replacement)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.translate(-origin);

    if (m_clipping == 1) {
        QPainterPath outline;
        outline.addRoundedRect(QRectF(m_geometry), m_borderRadius, m_borderRadius);
        painter.setClipPath(elementTransform().map(outline), Qt::ReplaceClip);
    }
    if (backdrop) {
        if (m_blurRadius > 0.0)
            painter.drawImage(m_geometry.topLeft(), blurImage(*backdrop, true, m_blurRadius));
        else
            painter.drawImage(m_geometry.topLeft(), *backdrop);
    }
    if (replacement) {
        painter.setClipRect(m_geometry.translated(animatedTranslate()), Qt::ReplaceClip);
        painter.drawImage(m_geometry.topLeft(), *replacement);
        return;
    }

    painter.setOpacity(m_opacity.load());
    const QPointF shift = translation();
    painter.setTransform(elementTransform() * QTransform::fromTranslate(shift.x(), shift.y()),
                         true);
    if (m_cache.isNull()) {
        QImage image(m_geometry.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter inner(&image);
        inner.setRenderHint(QPainter::Antialiasing, true);
        inner.setRenderHint(QPainter::TextAntialiasing, true);
        inner.setRenderHint(QPainter::SmoothPixmapTransform, true);
        paintFrame(inner);
        const int left = m_borderWidth + m_padding[0];
        const int top = m_borderWidth + m_padding[1];
        const QRectF content(left, top,
                             m_geometry.width() - 2 * m_borderWidth - m_padding[0] - m_padding[2],
                             m_geometry.height() - 2 * m_borderWidth - m_padding[1] - m_padding[3]);
        QPainterPath clip;
        clip.addRoundedRect(content, m_borderRadius, m_borderRadius);
        inner.setClipPath(clip, Qt::ReplaceClip);
        inner.translate(left, top);
        paintContent(inner);
        inner.end();
        m_cache = std::move(image);
    }
    painter.drawImage(m_geometry.topLeft(), m_cache);
}

void CElementImp::paintFrame(QPainter &painter)
{
    const QRectF whole(0, 0, m_geometry.width(), m_geometry.height());
    if (m_borderWidth != 0) {
        QPainterPath border;
        border.addRoundedRect(whole, m_borderRadius, m_borderRadius);
        painter.fillPath(border, m_borderBrush);
        if (m_outlineWidth > 0)
            painter.strokePath(border, QPen(m_outlineColor, m_outlineWidth));
    }
    QPainterPath inside;
    inside.addRoundedRect(whole.adjusted(m_borderWidth, m_borderWidth, -m_borderWidth,
                                         -m_borderWidth),
                          m_borderRadius, m_borderRadius);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillPath(inside, m_background);
    painter.restore();
}
