#pragma once
// Drives one property of one object from a start value to an end value over a timeline, through
// an easing curve, reporting start and end to the caller's callbacks. Pausing the timeline cancels
// the animation and reports it as not finished.

#include <functional>

#include <QByteArray>
#include <QEasingCurve>
#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QTimeLine>
#include <QVariant>

class CAnimation : public QObject {
public:
    using completion_t = std::function<void(const QString &name, bool finished)>;
    using start_t = std::function<void(const QString &name)>;

    // The timeline ticks every 20 ms until the owner changes its update interval.
    CAnimation(QString name, int durationMs, const QEasingCurve &easing,
               QObject *parent = nullptr);
    // Stops the timeline without any callback; the timeline itself is deleted later, so an
    // animation may be destroyed from inside one of its own callbacks.
    ~CAnimation() override;

    CAnimation(const CAnimation &) = delete;
    CAnimation &operator=(const CAnimation &) = delete;

    QTimeLine *timeline() const { return m_timeline; }
    const QString &name() const { return m_name; }

    // Interpolates from..to (a real or a point) and writes each value to the named property.
    template <typename T>
    void start(T from, T to, QObject *target, const QByteArray &property, completion_t completed,
               start_t started)
    {
        QObject *object = target;
        const QByteArray name = property;
        startWith<T>(from, to,
                     [object, name](const T &value) {
                         object->setProperty(name.constData(), QVariant::fromValue(value));
                     },
                     std::move(completed), std::move(started));
    }

    // The same, with the values handed to a function instead of a property.
    template <typename T>
    void startWith(T from, T to, std::function<void(const T &)> writer, completion_t completed,
                   start_t started)
    {
        disconnectAll();
        m_valueConnection = connect(m_timeline, &QTimeLine::valueChanged, m_timeline,
                                    [from, to, writer](qreal t) { writer((1.0 - t) * from + t * to); });
        hookEnds([from, writer]() { writer(from); }, std::move(completed), std::move(started));
        m_timeline->start();
    }

    // Integer values truncated toward zero, as the scrolling text uses them.
    void startInt(int from, int to, std::function<void(int)> writer, completion_t completed,
                  start_t started);

private:
    void disconnectAll();
    void hookEnds(std::function<void()> writeStart, completion_t completed, start_t started);

    QString m_name;
    QTimeLine *m_timeline;
    QMetaObject::Connection m_valueConnection;
    QMetaObject::Connection m_finishConnection;
    QMetaObject::Connection m_stateConnection;
};
