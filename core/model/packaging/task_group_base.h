#pragma once
// The signal side of tcv::TaskGroup, kept apart from the coroutine templates.

#include <QObject>

namespace tcv {

class TaskGroupBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // After stop(): the group has no task left.
    void finished();
};

} // namespace tcv
