#pragma once
// The view's wrapper of one element: its id, the element object and the one animation the element
// may play (fade in or out, flash, pop-up, scroll, press).

#include <memory>
#include <string>

#include <QObject>
#include <QString>
#include <QVariant>

#include "render/feedback/animation.h"
#include "render/feedback/element_imp.h"
#include "render/feedback/feedback_types.h"

class FeedbackViewElement : public QObject, public FeedbackCodes {
    Q_OBJECT

public:
    FeedbackViewElement(elementId_t id, std::unique_ptr<CElementImp> element);
    // Destroys the animation (no handler runs) before the element object.
    ~FeedbackViewElement() override;

    elementId_t id() const { return m_id; }
    CElementImp *element() const { return m_element.get(); }
    CAnimation *currentAnimation() const { return m_animation.get(); }

    // The only way a property reaches the element: "animate" starts an animation unless the
    // element handles it itself; published properties are written through the property system.
    error_t applyProperty(const QVariant &value, const std::string &key);
    // Starts the animation that the descriptor (a kind name, or a map) asks for; 8 for none.
    error_t animate(const QVariant &descriptor);
    // Pauses a running animation (which then ends as cancelled) or drops an idle one.
    void endAnimation();

    error_t animateFadeIn(const QVariant &descriptor);
    error_t animateFadeOut(const QVariant &descriptor);
    error_t animateFlash(const QVariant &descriptor);
    error_t animatePopup(const QVariant &descriptor);
    error_t animateScroll(const QVariant &descriptor);
    error_t animatePress(const QVariant &descriptor);

signals:
    void invalidated(quint64 id);
    void innerInvalidated(quint64 id, bool repaint);
    void animationStarted(quint64 id, QString animation);
    void animationCompleted(bool finished, quint64 id, QString animation);

public slots:
    void onInvalidated();

private:
    struct Params;
    Params readParams(const QVariant &descriptor, double duration, double peak, int interval) const;
    CAnimation *replaceAnimation(const QString &name, int durationMs, const QEasingCurve &easing,
                                 int interval);
    void deleteAnimation();
    void startFlashOut(const QString &name, int durationMs, double peak, int interval);
    void startPressBack(const QString &name, int durationMs, double peak, int interval);
    // Completion shared by fade-out, pop-up, scroll and the end of a flash: the element hides.
    void hideAfter(const QString &name, bool finished);
    // Fades the element from the peak opacity to hidden; shown again at full opacity on start.
    void fadeToHidden(const QString &name, int duration, const QEasingCurve &curve, int interval, double peak);

    elementId_t m_id;
    std::unique_ptr<CElementImp> m_element;
    std::unique_ptr<CAnimation> m_animation; // declared last: destroyed first
};
