#pragma once
// The text element: one line of text with a font, a colour, an alignment and a stroked outline.
// A line that does not fit is clipped, ended with an ellipsis or faded out, or, when asked, scrolls
// through the content rectangle like a marquee, once or forever.

#include <memory>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMutex>
#include <QString>

#include "render/feedback/animation.h"
#include "render/feedback/element_imp.h"

class CTextElement : public CElementImp {
    Q_OBJECT

public:
    enum scrollState_t : int { eNoScroll = 0, eProbe = 1, eWaiting = 2, eArmed = 3, eScrolling = 4 };
    static constexpr int kHold = 1;
    static constexpr int kRepeat = 2;

    explicit CTextElement(const QRect &geometry);
    ~CTextElement() override;

    void stopPlayback() override;
    error_t setElementProperty(const QVariant &value, const std::string &key) override;
    error_t acceptValue(const QVariant &value) override;

    // The "animate" key: 0 armed or stopped, 8 for a kind other than "scroll", 9 refused.
    error_t applyAnimate(const QVariant &descriptor);

    static void strokeTextOutline(const QRectF &rect, QPainter &painter, const QString &text,
                                  const QColor &color, int width, int flags);

    const QString &text() const { return m_text; }
    const QFont &font() const { return m_font; }
    const QColor &color() const { return m_color; }
    int alignment() const { return m_alignment; }
    int overflow() const { return m_overflow; }
    int outlineWidth() const { return m_outlineWidth; }
    int scrollState() const;
    int scrollMode() const;
    CAnimation *scrollAnimation() const { return m_scroll.get(); }

signals:
    void preheatDelayedAnimation();
    void startAnimation(int width);

public slots:
    void onPreheatDelayedAnimation();
    void onStartAnimation(int width);

protected:
    void paintContent(QPainter &painter) override;

private:
    error_t setFont(const QVariant &value);
    void paintStatic(QPainter &painter, const QSize &content);
    void drawLine(QPainter &painter, const QRectF &rect, const QString &line, int flags);
    void finishScroll(const QString &name, bool finished);

    QString m_text;
    QColor m_color{Qt::white};
    QColor m_outlineColor{30, 30, 30, 180};
    int m_outlineWidth = 2;
    bool m_outlineOnly = false;
    QFont m_font;
    int m_alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    int m_overflow = 1;
    bool m_overflowScrolls = false;
    std::unique_ptr<CAnimation> m_scroll; // used on the owner's thread only

    // The scroll fields are changed by slots and timeline callbacks on the owner's thread while
    // the render thread paints; this lock keeps the two apart. Signals are emitted without it.
    mutable QMutex m_scrollLock;
    QImage m_strip;
    int m_scrollState = eNoScroll;
    int m_scrollMode = 0;
    int m_scrollOffset = -1;
    int m_scrollWidth = 0; // strip width plus content width, as the running scroll uses it
};
