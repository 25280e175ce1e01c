#pragma once
// A point that one thread writes while another reads it, kept as one value: a reader gets either
// the old point or the new one, never a new x with an old y.

#include <QMutex>
#include <QMutexLocker>
#include <QPointF>

class SharedPoint {
public:
    QPointF load() const
    {
        QMutexLocker locker(&m_lock);
        return m_point;
    }
    void store(const QPointF &point)
    {
        QMutexLocker locker(&m_lock);
        m_point = point;
    }

private:
    mutable QMutex m_lock;
    QPointF m_point{0.0, 0.0};
};
