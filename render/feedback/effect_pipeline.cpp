#include "render/feedback/effect_pipeline.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QPainter>

#include "render/feedback/element_imp.h"
#include "render/feedback/fast_blur.h"

namespace {

[[noreturn]] void fail(const std::string &text)
{
    throw std::runtime_error(text);
}

inline int mul(int a, int b)
{
    return (a * b * 257 + 257) >> 16;
}

QImage straightCopy(const QImage &source)
{
    return source.convertToFormat(QImage::Format_RGBA8888);
}

QImage premultipliedCopy(const QImage &source)
{
    return source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A transparent image larger by the margin on each side, with the source in the middle.
QImage padded(const QImage &source, const QPoint &margin)
{
    QImage image(source.width() + 2 * margin.x(), source.height() + 2 * margin.y(),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(margin, source);
    painter.end();
    return image;
}

// The image's shape filled with the colour: every pixel keeps its coverage times the colour's
// alpha. An invalid colour reads as opaque black.
QImage silhouette(const QImage &source, const QColor &color)
{
    QImage image = premultipliedCopy(source);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color.isValid() ? color : QColor(0, 0, 0, 255));
    painter.end();
    return image;
}

int marginFor(double extent)
{
    return static_cast<int>(std::ceil(extent));
}

// Colour option: absent gives the default, a text is parsed (an unknown name is an invalid
// colour), anything else must convert to a colour.
QColor colorOption(const QVariantMap &options, const QColor &fallback, const char *effect)
{
    const auto it = options.find(QStringLiteral("color"));
    if (it == options.end())
        return fallback;
    const auto color = feedback_values::toColor(it.value());
    if (!color)
        fail(std::string("nonsense color of '") + effect + "' effect");
    return *color;
}

std::optional<double> realOption(const QVariantMap &options, const QString &key)
{
    const auto it = options.find(key);
    if (it == options.end())
        return std::nullopt;
    bool ok = false;
    const double value = it.value().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

std::optional<std::optional<int>> intOption(const QVariantMap &options, const QString &key)
{
    const auto it = options.find(key);
    if (it == options.end())
        return std::nullopt;
    bool ok = false;
    const int value = it.value().toInt(&ok);
    return ok ? std::optional<int>(value) : std::optional<int>();
}

// A positive radius, 1.0 when absent.
double radiusOption(const QVariantMap &options, const char *effect)
{
    const auto radius = realOption(options, QStringLiteral("radius"));
    if (!radius)
        return 1.0;
    if (!(*radius > 0.0))
        fail(std::string("nonsense radius value of '") + effect + "' effect");
    return *radius;
}

EffectResult shifted(EffectResult result, const EffectResult &input)
{
    result.offset += input.offset;
    return result;
}

} // namespace

// ---- renderers ------------------------------------------------------------------------------

EffectResult renderMonochrome(const QImage &source, const QColor &color, int darker)
{
    QImage image = straightCopy(source);
    const bool tint = color.isValid();
    if (tint || darker < 255) {
        const int k[3] = {color.red(), color.green(), color.blue()};
        for (int y = 0; y < image.height(); ++y) {
            uchar *px = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x, px += 4) {
                if (tint) {
                    const int grey = (11 * px[0] + 16 * px[1] + 5 * px[2]) >> 5;
                    for (int c = 0; c < 3; ++c) {
                        const int tinted =
                            k[c] == 255 ? grey : (grey == 255 ? k[c] : mul(k[c], grey));
                        px[c] = static_cast<uchar>(
                            darker < 255 ? (tinted == 255 ? darker : mul(tinted, darker)) : tinted);
                    }
                } else {
                    for (int c = 0; c < 3; ++c)
                        px[c] = static_cast<uchar>(px[c] == 255 ? darker : mul(px[c], darker));
                }
            }
        }
    }
    return {image, QPoint(0, 0)};
}

EffectResult renderOutline(const QImage &source, const QColor &color, int thickness)
{
    const QImage shape = silhouette(source, color);
    const int t = std::max(0, thickness);
    QImage result(source.width() + 2 * t, source.height() + 2 * t,
                  QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.translate(t, t);
    for (int dx = -t; dx <= t; ++dx) {
        if (dx == 0)
            continue;
        for (int dy = -t; dy <= t; ++dy) {
            if (dy != 0)
                painter.drawImage(dx, dy, shape);
        }
    }
    painter.end();
    return {result, QPoint(-t, -t)};
}

EffectResult renderColorize(const QImage &source, const QColor &color, double strength)
{
    const QImage original = premultipliedCopy(source);
    QImage tinted = original;
    for (int y = 0; y < tinted.height(); ++y) {
        auto *px = reinterpret_cast<QRgb *>(tinted.scanLine(y));
        for (int x = 0; x < tinted.width(); ++x) {
            const int grey = qGray(px[x]);
            px[x] = qRgba(grey, grey, grey, qAlpha(px[x]));
        }
    }
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_Screen);
    painter.fillRect(tinted.rect(), color.isValid() ? color : QColor(0, 0, 0, 255));
    painter.end();
    if (strength < 1.0) {
        QImage mixed = original;
        QPainter mixer(&mixed);
        mixer.setOpacity(strength);
        mixer.drawImage(0, 0, tinted);
        mixer.end();
        tinted = std::move(mixed);
    }
    // Screening made the transparent ground opaque; the source's coverage cuts it out again.
    QPainter mask(&tinted);
    mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    mask.drawImage(0, 0, original);
    mask.end();
    return {tinted, QPoint(0, 0)};
}

EffectResult renderBlur(const QImage &source, double radius)
{
    const int m = marginFor(radius);
    return {blurPremultiplied(padded(source, QPoint(m, m)), radius), QPoint(-m, -m)};
}

EffectResult renderDropShadow(const QImage &source, const QColor &color, const QPointF &offset,
                              double radius)
{
    const QPoint margin(marginFor(radius + std::abs(offset.x())),
                        marginFor(radius + std::abs(offset.y())));
    const QImage shadow = blurPremultiplied(silhouette(padded(source, margin), color), radius);
    QImage result(shadow.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(offset, shadow);
    painter.drawImage(margin, source);
    painter.end();
    return {result, -margin};
}

EffectResult renderGlow(const QImage &source, const QColor &color, int strength, double radius)
{
    const EffectResult halo = renderBlur(renderColorize(source, color, 1.0).image, radius);
    QImage result(halo.image.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    for (int i = 0; i < strength; ++i)
        painter.drawImage(0, 0, halo.image);
    painter.end();
    return {result, halo.offset};
}

// ---- pipeline -------------------------------------------------------------------------------

CEffectPipeline::CEffectPipeline(const QImage &image, const QVariantMap &effects)
    : m_source{image, QPoint(0, 0)}, m_effects(effects)
{
    m_types.insert(QStringLiteral("monochrome"), &CEffectPipeline::monochrome);
    m_types.insert(QStringLiteral("outline"), &CEffectPipeline::outline);
    m_types.insert(QStringLiteral("colorize"), &CEffectPipeline::colorize);
    m_types.insert(QStringLiteral("blur"), &CEffectPipeline::blur);
    m_types.insert(QStringLiteral("drop"), &CEffectPipeline::dropShadow);
    m_types.insert(QStringLiteral("glow"), &CEffectPipeline::glow);
}

const EffectResult &CEffectPipeline::resolve(const QVariant &source)
{
    if (feedback_values::isNull(source))
        return m_source;
    if (!feedback_values::isText(source))
        fail("nonsense source of effect element");
    const QString name = source.toString();
    const std::string key = name.toStdString();
    if (const auto it = m_cache.find(key); it != m_cache.end()) {
        if (it->second.image.isNull())
            fail("loop in source of effect elements");
        return it->second;
    }
    m_cache[key] = EffectResult{};
    if (!m_effects.contains(name))
        fail("nonsense pipeline element");
    const QVariant elementValue = m_effects.value(name);
    const QVariantMap element = elementValue.metaType().id() == QMetaType::QVariantMap
                                    ? elementValue.toMap()
                                    : QVariantMap();
    const auto type = m_types.find(element.value(QStringLiteral("effect")).toString());
    if (type == m_types.end() || !feedback_values::isText(element.value(QStringLiteral("effect"))))
        fail("nonsense type of pipeline element");
    const operation_t operation = type.value();
    const EffectResult &input = resolve(element.value(QStringLiteral("input")));
    const QVariant optionsValue = element.value(QStringLiteral("options"));
    const QVariantMap options = optionsValue.metaType().id() == QMetaType::QVariantMap
                                    ? optionsValue.toMap()
                                    : QVariantMap();
    EffectResult result = operation(*this, input, options);
    EffectResult &slot = m_cache[key];
    slot = std::move(result);
    return slot;
}

EffectResult CEffectPipeline::monochrome(const EffectResult &input, const QVariantMap &options)
{
    const QColor color = colorOption(options, QColor(), "monochrome");
    int darker = 255;
    if (const auto value = realOption(options, QStringLiteral("darker"))) {
        if (!(*value >= 0.0 && *value <= 1.0))
            fail("nonsense darker value of 'monochrome' effect");
        darker = static_cast<int>(std::lround(*value * 255.0));
    }
    return shifted(renderMonochrome(input.image, color, darker), input);
}

EffectResult CEffectPipeline::outline(const EffectResult &input, const QVariantMap &options)
{
    const QColor color = colorOption(options, QColor(), "outline");
    int thickness = 0;
    if (const auto value = intOption(options, QStringLiteral("thickness"))) {
        if (!*value || **value < 0)
            fail("nonsense thickness value of 'outline' effect");
        thickness = **value;
    }
    return shifted(renderOutline(input.image, color, thickness), input);
}

EffectResult CEffectPipeline::colorize(const EffectResult &input, const QVariantMap &options)
{
    const QColor color = colorOption(options, QColor(), "colorize");
    double strength = 1.0;
    if (const auto value = realOption(options, QStringLiteral("strength"))) {
        if (!(*value >= 0.0 && *value <= 1.0))
            fail("nonsense strength value of 'colorize' effect");
        strength = *value;
    }
    return shifted(renderColorize(input.image, color, strength), input);
}

EffectResult CEffectPipeline::blur(const EffectResult &input, const QVariantMap &options)
{
    return shifted(renderBlur(input.image, radiusOption(options, "blur")), input);
}

EffectResult CEffectPipeline::dropShadow(const EffectResult &input, const QVariantMap &options)
{
    const QColor color = colorOption(options, QColor(63, 63, 63, 180), "dropShadow");
    const double radius = radiusOption(options, "dropShadow");
    QPointF offset(2.0, 2.0);
    if (const auto it = options.find(QStringLiteral("offset")); it != options.end()) {
        const QVariant &value = it.value();
        if (value.metaType().id() == QMetaType::QVariantList) {
            const QVariantList list = value.toList();
            bool okX = false, okY = false;
            if (list.size() == 2) {
                offset = QPointF(list[0].toDouble(&okX), list[1].toDouble(&okY));
            }
            if (!okX || !okY)
                fail("nonsense offset value of 'dropShadow' effect");
        } else {
            bool ok = false;
            const double both = value.toDouble(&ok);
            if (!ok || !(both > 0.0))
                fail("nonsense offset value of 'dropShadow' effect");
            offset = QPointF(both, both);
        }
    }
    return shifted(renderDropShadow(input.image, color, offset, radius), input);
}

EffectResult CEffectPipeline::glow(const EffectResult &input, const QVariantMap &options)
{
    const QColor color = colorOption(options, QColor(), "glow");
    const double radius = radiusOption(options, "glow");
    int strength = 1;
    if (const auto value = intOption(options, QStringLiteral("strength"))) {
        if (!*value || **value < 0)
            fail("nonsense strength value of 'glow' effect");
        strength = **value;
    }
    return shifted(renderGlow(input.image, color, strength, radius), input);
}

void CEffectPipeline::draw(QPainter &painter, const QImage &image, const QVariantMap &description,
                           const QPoint &origin)
{
    try {
        const QVariant effectsValue = description.value(QStringLiteral("effects"));
        CEffectPipeline pipeline(image, effectsValue.metaType().id() == QMetaType::QVariantMap
                                            ? effectsValue.toMap()
                                            : QVariantMap());
        const QVariant pipelineValue = description.value(QStringLiteral("pipeline"));
        const QVariantList entries = pipelineValue.canConvert<QVariantList>()
                                         ? pipelineValue.toList()
                                         : QVariantList();
        for (const QVariant &entry : entries) {
            const EffectResult &result = pipeline.resolve(entry);
            painter.drawImage(origin + result.offset, result.image);
        }
    } catch (const std::exception &) {
        // What was drawn stays; the rest of the pipeline is skipped.
    }
}
