#pragma once
// The image element: one image from a file, a resource, a data URL or an image value, placed in
// the content rectangle by alignment and scaling mode, optionally outlined along its opaque shape,
// tinted or darkened, drawn through an effect pipeline, and covered by an overlay mark.

#include <utility>

#include <QColor>
#include <QPixmap>
#include <QVariantMap>

#include "render/feedback/element_imp.h"

class CPixmapElement : public CElementImp {
public:
    explicit CPixmapElement(const QRect &geometry);

    error_t setElementProperty(const QVariant &value, const std::string &key) override;
    error_t acceptValue(const QVariant &value) override;

    // A source (null, a path or data URL text, or an image value) loaded at the size (negative:
    // natural size); SVG sources take the fill colour when it is valid. Codes 0, 1, 7 or 9.
    std::pair<QPixmap, error_t> loadImage(const QVariant &source, const QSize &size,
                                          const QColor &fill) const;

    int mode() const { return m_mode; }
    const QPixmap &image() const { return m_image; }
    const QPixmap &overlay() const { return m_overlay; }
    int darker() const { return m_darker; }
    const QColor &monoColor() const { return m_monoColor; }
    int outlineWidth() const { return m_outlineWidth; }

protected:
    void paintContent(QPainter &painter) override;

private:
    QSize loadSize() const;
    error_t setMode(const QVariant &value);
    error_t setEffect(const QVariant &value);
    error_t setOverlay(const QVariant &value);

    int m_mode = 16;
    QColor m_fillColor;
    QColor m_outlineColor{30, 30, 30, 180};
    int m_outlineWidth = 0;
    QPixmap m_image;
    QColor m_monoColor;
    int m_darker = 255;
    QPixmap m_overlay;
    QVariantMap m_effects;
};
