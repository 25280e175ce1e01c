#pragma once
// Image effects of the pixmap element: a graph of named effect elements (monochrome, outline,
// colourise, blur, drop shadow, glow), each applied to the element's image or to another effect's
// result, and a pipeline of results drawn one over the other in place of the plain image.

#include <functional>
#include <string>
#include <unordered_map>

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class QGraphicsEffect;
class QPainter;

// A rendered image and the position of its top-left corner relative to the element's image.
struct EffectResult {
    QPixmap pixmap;
    QPoint offset;
};

// The context of one effect drawing; every error is a std::runtime_error with its exact text.
class CEffectPipeline {
public:
    using operation_t = std::function<EffectResult(CEffectPipeline &, const EffectResult &,
                                                   const QVariantMap &)>;

    CEffectPipeline(const QPixmap &image, const QVariantMap &effects);

    // The result of a pipeline entry or an "input": null is the element's image, a text names an
    // effect element. Each element is computed at most once per context.
    const EffectResult &resolve(const QVariant &source);

    EffectResult monochrome(const EffectResult &input, const QVariantMap &options);
    EffectResult outline(const EffectResult &input, const QVariantMap &options);
    EffectResult colorize(const EffectResult &input, const QVariantMap &options);
    EffectResult blur(const EffectResult &input, const QVariantMap &options);
    EffectResult dropShadow(const EffectResult &input, const QVariantMap &options);
    EffectResult glow(const EffectResult &input, const QVariantMap &options);

    // Draws the description's "pipeline" at the image origin; an error ends the drawing silently,
    // keeping what was drawn.
    static void draw(QPainter &painter, const QPixmap &image, const QVariantMap &description,
                     const QPoint &origin);

private:
    QHash<QString, operation_t> m_types;
    EffectResult m_source;
    QVariantMap m_effects;
    std::unordered_map<std::string, EffectResult> m_cache; // node-based: references stay valid
};

// Grey tint with a colour and darkening; an invalid colour only darkens (255: no darkening).
EffectResult renderMonochrome(const QPixmap &source, const QColor &color, int darker);
// The silhouette in the colour, drawn around the image at every diagonal offset up to t.
EffectResult renderOutline(const QPixmap &source, const QColor &color, int thickness);
// Renders the source through a graphics effect (owned from here on) with a margin on each side.
EffectResult renderGraphicsEffect(const QPixmap &source, QGraphicsEffect *effect,
                                  const QPoint &margin);
EffectResult renderDropShadow(const QPixmap &source, const QColor &color, const QPointF &offset,
                              double radius);
EffectResult renderGlow(const QPixmap &source, const QColor &color, int strength, double radius);
