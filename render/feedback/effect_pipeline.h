#pragma once
// Image effects of the pixmap element: a graph of named effect elements (monochrome, outline,
// colourise, blur, drop shadow, glow), each applied to the element's image or to another effect's
// result, and a pipeline of results drawn one over the other in place of the plain image. Every
// effect works on images only, so it runs on the composer's render thread.

#include <functional>
#include <string>
#include <unordered_map>

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class QPainter;

// A rendered image and the position of its top-left corner relative to the element's image.
struct EffectResult {
    QImage image;
    QPoint offset;
};

// The context of one effect drawing; every error is a std::runtime_error with its exact text.
class CEffectPipeline {
public:
    using operation_t = std::function<EffectResult(CEffectPipeline &, const EffectResult &,
                                                   const QVariantMap &)>;

    CEffectPipeline(const QImage &image, const QVariantMap &effects);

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
    static void draw(QPainter &painter, const QImage &image, const QVariantMap &description,
                     const QPoint &origin);

private:
    QHash<QString, operation_t> m_types;
    EffectResult m_source;
    QVariantMap m_effects;
    std::unordered_map<std::string, EffectResult> m_cache; // node-based: references stay valid
};

// Grey tint with a colour and darkening; an invalid colour only darkens (255: no darkening).
EffectResult renderMonochrome(const QImage &source, const QColor &color, int darker);
// The silhouette in the colour, drawn around the image at every diagonal offset up to t.
EffectResult renderOutline(const QImage &source, const QColor &color, int thickness);
// The grey of the image lightened by the colour (screened: dark parts take the colour, white
// stays white), mixed over the image by the strength (0..1); the alpha channel is kept.
EffectResult renderColorize(const QImage &source, const QColor &color, double strength);
// The image blurred by the radius, with room for the spread on each side.
EffectResult renderBlur(const QImage &source, double radius);
// The image over its silhouette in the colour, blurred by the radius and moved by the offset.
EffectResult renderDropShadow(const QImage &source, const QColor &color, const QPointF &offset,
                              double radius);
// The image colourised, blurred by the radius and drawn `strength` times over itself: a halo of
// the colour around the shape, without the shape itself.
EffectResult renderGlow(const QImage &source, const QColor &color, int strength, double radius);
