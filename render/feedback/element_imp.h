#pragma once
// The base of every feedback-layout element, and itself the plain "rectangle" element: a
// rectangle in view coordinates with a frame (background, border, outline, corner radius, padding),
// composition attributes (opacity, scale, rotation, translation, clipping, hole, background blur)
// and a cached picture of its own painting.

#include <atomic>
#include <optional>
#include <string>
#include <utility>

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QStringView>
#include <QTransform>
#include <QVariant>

#include "render/feedback/feedback_types.h"
#include "render/feedback/shared_point.h"

class QMutex;
class QPainter;

class CElementImp : public QObject, public FeedbackCodes {
    Q_OBJECT
    Q_PROPERTY(QVariant hole READ hole WRITE setHole)
    Q_PROPERTY(QVariant opacity READ opacityValue WRITE setOpacity)
    Q_PROPERTY(QVariant background READ backgroundValue WRITE setBackground)
    Q_PROPERTY(QVariant clipping READ clippingValue WRITE setClipping)
    Q_PROPERTY(QVariant translate READ translateValue WRITE setTranslate)
    Q_PROPERTY(QVariant scale READ scaleValue WRITE setScale)
    Q_PROPERTY(QVariant rotate READ rotateValue WRITE setRotate)
    Q_PROPERTY(double animatedOpacity READ opacity WRITE setAnimatedOpacity)
    Q_PROPERTY(QPoint animatedTranslate READ animatedTranslate WRITE setAnimatedTranslate)
    Q_PROPERTY(double animatedScale READ scale WRITE setAnimatedScale)
    Q_PROPERTY(double animatedRotate READ rotation WRITE setAnimatedRotate)

public:
    explicit CElementImp(const QRect &geometry);
    ~CElementImp() override;

    // Stops any playback of the element (a movie, a scrolling text).
    virtual void stopPlayback();
    // Applies one keyed property: 0 accepted (the caller drops the cached picture and signals),
    // 1 accepted and already signalled, 7, 8 (unknown key) or 9 (refused value).
    virtual error_t setElementProperty(const QVariant &value, const std::string &key);
    // Checks and stores the element value: 0 changed, 1 nothing changed, else a refusal.
    virtual error_t acceptValue(const QVariant &value);

    // A null value falls back to the default value.
    error_t applyValue(const QVariant &value);

    // Composes the element onto the canvas whose top-left is `origin` in view coordinates.
    void render(QPainter &painter, const QPoint &origin, const std::optional<QImage> &backdrop,
                const std::optional<QImage> &replacement);

    QRect contentRect() const;
    QTransform elementTransform() const;

    const QRect &geometry() const { return m_geometry; }
    void setGeometry(const QRect &geometry) { m_geometry = geometry; }
    bool isEnabled() const { return m_enabled.load(); }
    void setEnabled(bool enabled) { m_enabled.store(enabled); }
    double backgroundBlurRadius() const { return m_blurRadius; }
    std::pair<int, int> holeOffsets() const { return {m_hole.first, m_hole.second}; }
    void discardCache() { m_cache = QImage(); }
    bool hasCache() const { return !m_cache.isNull(); }
    const QVariant &defaultValue() const { return m_default; }
    const std::string &basePath() const { return m_basePath; }

    double opacity() const { return m_opacity.load(); }
    double scale() const { return m_scale.load(); }
    double rotation() const { return m_rotation.load(); }
    QPointF translation() const { return m_translate.load(); }
    QPoint animatedTranslate() const { return translation().toPoint(); }

    void setAnimatedOpacity(double value);
    void setAnimatedTranslate(const QPoint &value);
    void setAnimatedScale(double value);
    void setAnimatedRotate(double value);

    QVariant hole() const;
    void setHole(const QVariant &value);
    QVariant opacityValue() const { return opacity(); }
    void setOpacity(const QVariant &value);
    QVariant backgroundValue() const { return m_background; }
    void setBackground(const QVariant &value);
    QVariant clippingValue() const { return m_clipping; }
    void setClipping(const QVariant &value);
    QVariant translateValue() const { return translation(); }
    void setTranslate(const QVariant &value);
    QVariant scaleValue() const { return scale(); }
    void setScale(const QVariant &value);
    QVariant rotateValue() const { return rotation(); }
    void setRotate(const QVariant &value);

signals:
    void invalidated();
    void innerInvalidated(bool repaint);
    void animationStarted(QString animation);
    void animationCompleted(bool finished, QString animation);

protected:
    // Paints background, border and outline into the cached picture.
    virtual void paintFrame(QPainter &painter);
    // Paints the content; (0, 0) is the content rectangle's top-left.
    virtual void paintContent(QPainter &painter);

    // Width and height of the content rectangle.
    QSize contentSize() const { return contentRect().size(); }

    QVariant m_default;
    std::string m_basePath;
    QRect m_geometry;
    QImage m_cache;
    std::atomic<bool> m_enabled{true};
    QBrush m_background{QColor(Qt::transparent)};
    double m_blurRadius = 0.0;
    std::pair<int, int> m_hole{0, 0};
    int m_clipping = 1;
    std::atomic<double> m_opacity{1.0};
    std::atomic<double> m_scale{1.0};
    std::atomic<double> m_rotation{0.0};
    SharedPoint m_translate; // an animation moves it while the render thread draws
    int m_borderRadius = 0;
    int m_borderWidth = 0;
    QBrush m_borderBrush{QColor(Qt::transparent)};
    QColor m_outlineColor{30, 30, 30, 180};
    int m_outlineWidth = 0;
    int m_padding[4] = {0, 0, 0, 0}; // left, top, right, bottom
};

// A brush from its text: a colour, or an optional direction prefix ("h$", "v$", "d1$", "d2$")
// followed by comma-separated position:colour stops. A brush without fill means "no brush".
QBrush brushFromText(QStringView text);

namespace feedback_values {
// A variant holding nothing, or a null pointer (what a JSON null becomes).
bool isNull(const QVariant &value);
// A number when the variant converts to one.
std::optional<double> toNumber(const QVariant &value);
std::optional<int> toInt(const QVariant &value);
// A width or count: the fallback for a null value, no value for a negative or non-numeric one.
std::optional<int> toNonNegativeInt(const QVariant &value, int fallback);
// The colour of a colour value: a text is parsed (an unknown name gives an invalid colour), any
// other value is converted when the variant system can; no value when it cannot.
std::optional<QColor> toColor(const QVariant &value);
// The brush of a brush value as the background keys read it; no value when refused.
std::optional<QBrush> toBrush(const QVariant &value);
// The UTF-8 text of a text value up to its first zero character.
std::string toText(const QVariant &value);
bool isText(const QVariant &value);
} // namespace feedback_values
