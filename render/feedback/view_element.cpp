#include "render/feedback/view_element.h"

#include <cmath>

#include <QPointF>
#include <QTimeLine>
#include <QVariantList>
#include <QVariantMap>

using feedback_values::isNull;
using feedback_values::isText;

namespace {

int toMs(double seconds)
{
    return static_cast<int>(std::trunc(seconds * 1000.0));
}

QPointF readPoint(const QVariant &value)
{
    const int type = value.metaType().id();
    if (type == QMetaType::QPoint || type == QMetaType::QPointF)
        return value.toPointF();
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        const QVariantList list = value.toList();
        if (list.size() == 2)
            return QPointF(list.front().toDouble(), list.back().toDouble());
    }
    return QPointF(0, 0);
}

// Holds at the start for the first half, then falls linearly.
qreal popupCurve(qreal t)
{
    return t < 0.5 ? 0.0 : 2.0 * (t - 0.5);
}

} // namespace

struct FeedbackViewElement::Params {
    double duration;
    double peak;
    int interval;
    QPointF pt0, pt1;
    int easing = 0;
};

FeedbackViewElement::FeedbackViewElement(elementId_t id, std::unique_ptr<CElementImp> element)
    : m_id(id), m_element(std::move(element))
{
}

FeedbackViewElement::~FeedbackViewElement()
{
    m_animation.reset();
    m_element.reset();
}

void FeedbackViewElement::onInvalidated()
{
    emit invalidated(m_id);
}

void FeedbackViewElement::endAnimation()
{
    if (!m_animation)
        return;
    if (m_animation->timeline()->state() == QTimeLine::Running)
        m_animation->timeline()->setPaused(true); // its completion handler deletes it
    else
        m_animation.reset();
    // A handler that did not delete it (none does) must not leave a paused timeline behind.
    if (m_animation && m_animation->timeline()->state() != QTimeLine::Running)
        m_animation.reset();
}

FeedbackViewElement::error_t FeedbackViewElement::applyProperty(const QVariant &value,
                                                                const std::string &key)
{
    if (key == "animate") {
        const error_t result = m_element->setElementProperty(value, key);
        if (result == eMisused)
            return animate(value);
        if (result == eAccepted)
            return eSuccess;
        if (result == eSuccess) {
            m_element->discardCache();
            emit m_element->invalidated();
            return eSuccess;
        }
        m_element->stopPlayback();
        endAnimation();
        return result;
    }

    m_element->stopPlayback();
    endAnimation();

    const QMetaObject *meta = m_element->metaObject();
    if (meta->indexOfProperty(key.c_str()) >= 0 && m_element->property(key.c_str()).isValid()) {
        m_element->setProperty(key.c_str(), value); // a refused value is dropped silently
        return eSuccess;
    }

    const error_t result = m_element->setElementProperty(value, key);
    if (result == eAccepted)
        return eSuccess;
    if (result == eSuccess) {
        m_element->discardCache();
        emit m_element->invalidated();
    }
    return result;
}

FeedbackViewElement::Params FeedbackViewElement::readParams(const QVariant &descriptor,
                                                            double duration, double peak,
                                                            int interval) const
{
    Params p{duration, peak, interval, {}, {}, 0};
    if (descriptor.metaType().id() != QMetaType::QVariantMap)
        return p;
    const QVariantMap map = descriptor.toMap();
    if (map.contains(QStringLiteral("duration")))
        p.duration = map.value(QStringLiteral("duration")).toDouble();
    if (map.contains(QStringLiteral("peak")))
        p.peak = map.value(QStringLiteral("peak")).toDouble();
    if (map.contains(QStringLiteral("uinterval")))
        p.interval = map.value(QStringLiteral("uinterval")).toInt();
    p.pt0 = readPoint(map.value(QStringLiteral("pt0")));
    p.pt1 = readPoint(map.value(QStringLiteral("pt1")));
    if (map.contains(QStringLiteral("easing")))
        p.easing = map.value(QStringLiteral("easing")).toInt();
    return p;
}

CAnimation *FeedbackViewElement::replaceAnimation(const QString &name, int durationMs,
                                                  const QEasingCurve &easing, int interval)
{
    m_animation = std::make_unique<CAnimation>(name, durationMs, easing);
    // A timer interval below 1 ms would spin the event loop; 1 ms is the fastest tick.
    m_animation->timeline()->setUpdateInterval(std::max(1, interval));
    return m_animation.get();
}

void FeedbackViewElement::deleteAnimation()
{
    m_animation.reset();
}

FeedbackViewElement::error_t FeedbackViewElement::animate(const QVariant &descriptor)
{
    endAnimation();

    QString kind;
    if (isText(descriptor)) {
        kind = descriptor.toString();
    } else if (descriptor.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap map = descriptor.toMap();
        if (map.value(QStringLiteral("stop")).toBool())
            return eSuccess;
        kind = map.value(QStringLiteral("key")).toString();
    }

    if (kind == u"fade-in")
        return animateFadeIn(descriptor);
    if (kind == u"fade-out")
        return animateFadeOut(descriptor);
    if (kind == u"flash")
        return animateFlash(descriptor);
    if (kind == u"popup")
        return animatePopup(descriptor);
    if (kind == u"scroll")
        return animateScroll(descriptor);
    if (kind == u"press")
        return animatePress(descriptor);
    return eMisused;
}

void FeedbackViewElement::hideAfter(const QString &name, bool finished)
{
    deleteAnimation();
    m_element->setEnabled(false);
    emit innerInvalidated(m_id, false);
    emit animationCompleted(finished, m_id, name);
}

FeedbackViewElement::error_t FeedbackViewElement::animateFadeIn(const QVariant &descriptor)
{
    const Params p = readParams(descriptor, 0.25, 1.0, 20);
    const QString name = QStringLiteral("fade-in");
    CAnimation *animation = replaceAnimation(name, toMs(p.duration), QEasingCurve(), p.interval);
    animation->start<double>(
        0.0, p.peak, m_element.get(), "animatedOpacity",
        [this](const QString &n, bool) {
            deleteAnimation();
            m_element->setProperty("animatedOpacity", 1.0);
            emit animationCompleted(true, m_id, n);
        },
        [this](const QString &n) {
            emit animationStarted(m_id, n);
            m_element->setEnabled(true);
            m_element->setProperty("animatedOpacity", 0.0);
        });
    return eSuccess;
}

FeedbackViewElement::error_t FeedbackViewElement::animateFadeOut(const QVariant &descriptor)
{
    const Params p = readParams(descriptor, 0.25, 1.0, 20);
    fadeToHidden(QStringLiteral("fade-out"), toMs(p.duration), QEasingCurve(), p.interval, p.peak);
    return eSuccess;
}

FeedbackViewElement::error_t FeedbackViewElement::animatePopup(const QVariant &descriptor)
{
    const Params p = readParams(descriptor, 0.3, 1.0, 20);
    QEasingCurve curve;
    curve.setCustomType(popupCurve);
    fadeToHidden(QStringLiteral("popup"), toMs(p.duration), curve, p.interval, p.peak);
    return eSuccess;
}

void FeedbackViewElement::fadeToHidden(const QString &name, int duration, const QEasingCurve &curve,
                                       int interval, double peak)
{
    CAnimation *animation = replaceAnimation(name, duration, curve, interval);
    animation->start<double>(
        peak, 0.0, m_element.get(), "animatedOpacity",
        [this](const QString &n, bool) { hideAfter(n, true); },
        [this](const QString &n) {
            emit animationStarted(m_id, n);
            m_element->setEnabled(true);
            m_element->setProperty("animatedOpacity", 1.0);
        });
}

FeedbackViewElement::error_t FeedbackViewElement::animateFlash(const QVariant &descriptor)
{
    const Params p = readParams(descriptor, 0.33, 1.0, 20);
    const int phase = toMs(p.duration / 2.0);
    const double peak = p.peak;
    const int interval = p.interval;
    CAnimation *animation =
        replaceAnimation(QStringLiteral("flash"), phase, QEasingCurve(), interval);
    animation->start<double>(
        0.0, peak, m_element.get(), "animatedOpacity",
        [this, phase, peak, interval](const QString &n, bool finished) {
            if (finished)
                startFlashOut(n, phase, peak, interval);
            else
                hideAfter(n, false);
        },
        [this](const QString &n) {
            emit animationStarted(m_id, n);
            m_element->setEnabled(true);
            m_element->setProperty("animatedOpacity", 0.0);
        });
    return eSuccess;
}

void FeedbackViewElement::startFlashOut(const QString &name, int durationMs, double peak,
                                        int interval)
{
    CAnimation *animation = replaceAnimation(name, durationMs, QEasingCurve(), interval);
    animation->start<double>(
        peak, 0.0, m_element.get(), "animatedOpacity",
        [this](const QString &n, bool) { hideAfter(n, true); }, [](const QString &) {});
}

FeedbackViewElement::error_t FeedbackViewElement::animateScroll(const QVariant &descriptor)
{
    if (descriptor.metaType().id() != QMetaType::QVariantMap)
        return eMisused;
    const Params p = readParams(descriptor, 3.0, 1.0, 50);
    QEasingCurve curve;
    if (p.easing >= 0 && p.easing < QEasingCurve::Custom)
        curve.setType(static_cast<QEasingCurve::Type>(p.easing));
    CAnimation *animation =
        replaceAnimation(QStringLiteral("scroll"), toMs(p.duration), curve, p.interval);
    animation->start<QPointF>(
        p.pt0, p.pt1, m_element.get(), "animatedTranslate",
        [this](const QString &n, bool) { hideAfter(n, true); },
        [this](const QString &n) {
            emit animationStarted(m_id, n);
            m_element->setEnabled(true);
            emit innerInvalidated(m_id, false);
        });
    return eSuccess;
}

FeedbackViewElement::error_t FeedbackViewElement::animatePress(const QVariant &descriptor)
{
    const Params p = readParams(descriptor, 0.2, 0.8, 20);
    const int phase = toMs(p.duration / 2.0);
    const double peak = p.peak;
    const int interval = p.interval;
    CAnimation *animation = replaceAnimation(QStringLiteral("press"), phase,
                                             QEasingCurve(QEasingCurve::OutQuint), interval);
    animation->start<double>(
        1.0, peak, m_element.get(), "animatedScale",
        [this, phase, peak, interval](const QString &n, bool finished) {
            if (finished) {
                startPressBack(n, phase, peak, interval);
                return;
            }
            deleteAnimation();
            m_element->setProperty("animatedScale", 1.0);
            emit innerInvalidated(m_id, false);
            emit animationCompleted(false, m_id, n);
        },
        [this](const QString &n) {
            emit animationStarted(m_id, n);
            m_element->setProperty("animatedScale", 1.0);
        });
    return eSuccess;
}

void FeedbackViewElement::startPressBack(const QString &name, int durationMs, double peak,
                                         int interval)
{
    CAnimation *animation =
        replaceAnimation(name, durationMs, QEasingCurve(QEasingCurve::OutQuint), interval);
    animation->start<double>(
        peak, 1.0, m_element.get(), "animatedScale",
        [this](const QString &n, bool) {
            deleteAnimation();
            m_element->setProperty("animatedScale", 1.0);
            emit innerInvalidated(m_id, false);
            emit animationCompleted(true, m_id, n);
        },
        [](const QString &) {});
}
