#include "render/feedback/animation.h"

#include <cmath>

CAnimation::CAnimation(QString name, int durationMs, const QEasingCurve &easing, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_timeline(new QTimeLine(1000))
{
    // The timeline keeps its default when the duration is not positive.
    if (durationMs > 0)
        m_timeline->setDuration(durationMs);
    m_timeline->setUpdateInterval(20);
    m_timeline->setEasingCurve(easing);
}

CAnimation::~CAnimation()
{
    disconnectAll();
    m_timeline->stop();
    m_timeline->deleteLater();
}

void CAnimation::disconnectAll()
{
    for (auto *connection : {&m_valueConnection, &m_finishConnection, &m_stateConnection}) {
        if (*connection)
            QObject::disconnect(*connection);
        *connection = {};
    }
}

void CAnimation::hookEnds(std::function<void()> writeStart, completion_t completed,
                          start_t started)
{
    const QString name = m_name;
    QTimeLine *timeline = m_timeline;
    m_finishConnection = connect(m_timeline, &QTimeLine::finished, m_timeline,
                                 [name, completed]() { completed(name, true); });
    // Nothing may touch the animation after the completion callback: it may have deleted it.
    m_stateConnection = connect(
        m_timeline, &QTimeLine::stateChanged, m_timeline,
        [name, timeline, completed, started, writeStart](QTimeLine::State state) {
            if (state == QTimeLine::Running) {
                started(name);
                writeStart();
            } else if (state == QTimeLine::Paused) {
                timeline->stop();
                completed(name, false);
            }
        });
}

void CAnimation::startInt(int from, int to, std::function<void(int)> writer,
                          completion_t completed, start_t started)
{
    disconnectAll();
    m_valueConnection = connect(m_timeline, &QTimeLine::valueChanged, m_timeline,
                                [from, to, writer](qreal t) {
                                    writer(static_cast<int>(std::trunc((1.0 - t) * from + t * to)));
                                });
    hookEnds([from, writer]() { writer(from); }, std::move(completed), std::move(started));
    m_timeline->start();
}
