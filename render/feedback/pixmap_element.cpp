#include "render/feedback/pixmap_element.h"

#include <cmath>
#include <filesystem>

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include "core/base/util/device_image_data_url.h"
#include "core/base/util/file_types.h"
#include "core/base/util/path_checks.h"
#include "render/feedback/effect_pipeline.h"
#include "render/feedback/svg_fill.h"

using namespace feedback_values;

namespace {

constexpr int kScalingMask = 0xf0;
constexpr int kAspectFit = 32;
constexpr int kAspectFill = 48;

QImage readImage(QImageReader &reader, const QSize &size)
{
    if (!reader.canRead())
        return QImage();
    if (size.width() >= 0 && size.height() >= 0)
        reader.setScaledSize(size);
    return reader.read();
}

// A colour value of the element keys: a text names a colour (an unknown name gives an invalid
// colour), anything else must convert.
std::optional<QColor> colourValue(const QVariant &value, const QColor &fallback)
{
    if (isNull(value))
        return fallback;
    return toColor(value);
}

} // namespace

CPixmapElement::CPixmapElement(const QRect &geometry) : CElementImp(geometry) {}

QSize CPixmapElement::loadSize() const
{
    const int scaling = m_mode & kScalingMask;
    if (scaling == 0 || scaling == kAspectFit || scaling == kAspectFill)
        return QSize(-1, -1);
    const QSize content = contentSize();
    return QSize(content.width() - 2 * m_outlineWidth, content.height() - 2 * m_outlineWidth);
}

std::pair<QPixmap, CPixmapElement::error_t>
CPixmapElement::loadImage(const QVariant &source, const QSize &size, const QColor &fill) const
{
    if (isNull(source))
        return {QPixmap(), eSuccess};
    if (isText(source)) {
        const QByteArray bytes = source.toString().toUtf8();
        if (bytes.isEmpty())
            return {QPixmap(), eAccepted};
        QImage image;
        const tcv::DataUrlContent url = tcv::decode_data_url(bytes);
        if (!url.data.isEmpty()) {
            if (fill.isValid() && url.media_type.startsWith("image/svg")) {
                image = feedback_svg::renderSvgData(url.data, size, fill, QColor());
            } else if (url.media_type.startsWith("image/")) {
                QBuffer buffer;
                buffer.setData(url.data);
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer);
                image = readImage(reader, size);
            }
        } else {
            const std::string text(bytes.constData());
            std::filesystem::path path(text);
            if (!tcv::is_resource_path(text) && !path.has_root_directory())
                path = std::filesystem::path(m_basePath) / path;
            const QString file = QString::fromStdString(path.string());
            if (fill.isValid() && tcv::has_extension(path, ".svg")) {
                image = feedback_svg::renderSvgFile(file, size, fill, QColor());
            } else {
                QImageReader reader(file);
                image = readImage(reader, size);
            }
        }
        if (image.isNull())
            return {QPixmap(), eInvalidImage};
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(1.0);
        return {pixmap, eSuccess};
    }
    QPixmap pixmap;
    if (source.metaType().id() == QMetaType::QPixmap) {
        pixmap = source.value<QPixmap>();
    } else if (source.metaType().id() == QMetaType::QImage) {
        pixmap = QPixmap::fromImage(source.value<QImage>());
    } else if (source.canConvert<QPixmap>()) {
        QVariant copy = source;
        if (copy.convert(QMetaType::fromType<QPixmap>()))
            pixmap = copy.value<QPixmap>();
    }
    if (pixmap.isNull())
        return {QPixmap(), eNonsense};
    pixmap.setDevicePixelRatio(1.0);
    return {pixmap, eSuccess};
}

CPixmapElement::error_t CPixmapElement::setMode(const QVariant &value)
{
    if (isText(value)) {
        static const std::pair<QStringView, int> words[] = {
            {u"left", 1},  {u"right", 2},      {u"top", 4},         {u"bottom", 8},
            {u"center", 15}, {u"fill", 16}, {u"aspectFit", 32}, {u"aspectFill", 48}};
        const QString text = value.toString();
        if (text.isEmpty())
            return eNonsense;
        int mode = 0;
        for (const QString &part : text.split(u',')) {
            const QString word = part.trimmed();
            int found = -1;
            for (const auto &[name, bits] : words) {
                if (word == name)
                    found = bits;
            }
            if (found < 0)
                return eNonsense;
            if (found >= 16)
                mode = (mode & ~kScalingMask) | found;
            else
                mode |= found;
        }
        m_mode = mode;
        return eSuccess;
    }
    const auto number = toInt(value);
    if (!number || *number < 0)
        return eNonsense;
    m_mode = *number;
    return eSuccess;
}

CPixmapElement::error_t CPixmapElement::setEffect(const QVariant &value)
{
    if (isNull(value)) {
        m_monoColor = QColor();
        m_darker = 255;
        return eSuccess;
    }
    if (value.metaType().id() != QMetaType::QVariantMap)
        return eNonsense;
    const QVariantMap map = value.toMap();
    if (map.contains(QStringLiteral("mono"))) {
        const auto color = colourValue(map.value(QStringLiteral("mono")), QColor(Qt::white));
        if (!color)
            return eNonsense;
        m_monoColor = *color;
    }
    if (map.contains(QStringLiteral("darker"))) {
        const QVariant darker = map.value(QStringLiteral("darker"));
        if (isNull(darker)) {
            m_darker = 255;
        } else if (darker.metaType().id() == QMetaType::Bool) {
            m_darker = darker.toBool() ? 128 : 255;
        } else {
            const auto number = toNumber(darker);
            if (!number || *number < 0.0 || *number > 1.0)
                return eNonsense;
            m_darker = static_cast<int>(std::lround(*number * 255.0));
        }
    }
    return eSuccess;
}

CPixmapElement::error_t CPixmapElement::setOverlay(const QVariant &value)
{
    if (isNull(value)) {
        m_overlay = QPixmap();
        return eSuccess;
    }
    QVariant source = value;
    QColor color(Qt::red);
    if (value.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        source = map.value(QStringLiteral("overlay"));
        if (map.contains(QStringLiteral("fill")))
            color = toColor(map.value(QStringLiteral("fill"))).value_or(QColor());
    }
    const QSize content = contentSize();
    const int t = m_outlineWidth;
    if (isText(source)) {
        const QString word = source.toString();
        if (word == u"slashed" || word == u"back-slashed" || word == u"crossed"
            || word == u"no-parking") {
            const int side = std::min(content.width(), content.height()) - 2 * t;
            m_overlay = loadImage(QStringLiteral(":/images/effect-%1.svg").arg(word),
                                  QSize(side, side), color)
                            .first;
            return eSuccess;
        }
    }
    auto [pixmap, code] =
        loadImage(source, QSize(content.width() - 2 * t, content.height() - 2 * t), color);
    if (code != eSuccess)
        return code;
    m_overlay = pixmap;
    return eSuccess;
}

CPixmapElement::error_t CPixmapElement::setElementProperty(const QVariant &value,
                                                           const std::string &key)
{
    if (key == "mode")
        return setMode(value);
    if (key == "fill_c" || key == "outline_c") {
        const bool fill = key == "fill_c";
        const auto color = colourValue(value, fill ? QColor() : QColor(30, 30, 30, 180));
        if (!color)
            return eNonsense;
        (fill ? m_fillColor : m_outlineColor) = *color;
        return eSuccess;
    }
    if (key == "outline_w") {
        const auto width = toNonNegativeInt(value, 0);
        if (!width)
            return eNonsense;
        m_outlineWidth = *width;
        return eSuccess;
    }
    if (key == "effect")
        return setEffect(value);
    if (key == "default") {
        auto [pixmap, code] = loadImage(value, loadSize(), m_fillColor);
        if (code != eSuccess)
            return code;
        m_default = pixmap.isNull() ? QVariant() : QVariant::fromValue(pixmap);
        return eAccepted;
    }
    if (key == "overlay")
        return setOverlay(value);
    if (key == "Kivro") {
        if (isNull(value)) {
            m_effects.clear();
            return eSuccess;
        }
        if (value.metaType().id() != QMetaType::QVariantMap)
            return eNonsense;
        m_effects = value.toMap();
        return eSuccess;
    }
    return CElementImp::setElementProperty(value, key);
}

CPixmapElement::error_t CPixmapElement::acceptValue(const QVariant &value)
{
    auto [pixmap, code] = loadImage(value, loadSize(), m_fillColor);
    if (code != eSuccess)
        return code;
    m_image = pixmap;
    return eSuccess;
}

void CPixmapElement::paintContent(QPainter &painter)
{
    if (m_image.isNull())
        return;
    const QSize content = contentSize();
    const int W = content.width(), H = content.height();
    const int pw = m_image.width(), ph = m_image.height();
    const int scaling = m_mode & kScalingMask;
    int x1, y1, x2, y2;
    if (scaling == 0) {
        const bool left = m_mode & 1, right = m_mode & 2, top = m_mode & 4, bottom = m_mode & 8;
        x1 = (left && !right) ? 0 : (right && !left) ? W - pw : (W - pw) / 2;
        y1 = (top && !bottom) ? 0 : (bottom && !top) ? H - ph : (H - ph) / 2;
        x2 = x1 + pw - 1;
        y2 = y1 + ph - 1;
    } else if (scaling == kAspectFit || scaling == kAspectFill) {
        const double sx = double(W) / pw, sy = double(H) / ph;
        const double f = scaling == kAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        const int w = static_cast<int>(std::lround(pw * f));
        const int h = static_cast<int>(std::lround(ph * f));
        x1 = (W - 1) / 2 - (w - 1) / 2;
        y1 = (H - 1) / 2 - (h - 1) / 2;
        x2 = x1 + w - 1;
        y2 = y1 + h - 1;
    } else {
        x1 = 0;
        y1 = 0;
        x2 = W - 1;
        y2 = H - 1;
    }

    const int t = m_outlineWidth;
    if (t > 0 && x1 + t <= x2 - t && y1 + t <= y2 - t && m_image.hasAlphaChannel()) {
        const QImage inset = m_image.toImage().scaled(x2 - x1 + 1 - 2 * t, y2 - y1 + 1 - 2 * t,
                                                      Qt::IgnoreAspectRatio,
                                                      Qt::SmoothTransformation);
        const EffectResult outline = renderOutline(inset, m_outlineColor, t);
        painter.drawImage(QPoint(x1 + t, y1 + t) + outline.offset, outline.image);
        x1 += t;
        y1 += t;
        x2 -= t;
        y2 -= t;
    }

    const QRect placement(QPoint(x1, y1), QPoint(x2, y2));
    if (!m_effects.isEmpty()) {
        CEffectPipeline::draw(painter, m_image.toImage(), m_effects, placement.topLeft());
    } else if (m_darker < 255 || m_monoColor.isValid()) {
        const EffectResult tinted = renderMonochrome(m_image.toImage(), m_monoColor, m_darker);
        painter.drawImage(placement.translated(tinted.offset), tinted.image);
    } else {
        painter.drawPixmap(placement, m_image);
    }

    if (!m_overlay.isNull()) {
        const int left = (x1 + x2) / 2 - (m_overlay.width() - 1) / 2;
        const int top = (y1 + y2) / 2 - (m_overlay.height() - 1) / 2;
        painter.drawPixmap(left, top, m_overlay);
    }
}
