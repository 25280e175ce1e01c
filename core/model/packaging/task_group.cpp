#include "core/model/packaging/task_group.h"

#include <QMetaObject>

namespace tcv {

TaskGroup::TaskGroup(QObject *parent) : TaskGroupBase(parent)
{
    m_tasks.max_load_factor(1.0f);
}

TaskGroup::~TaskGroup()
{
    // Pool jobs that tasks started may outlive their frames: the stop tells them to end before
    // they change anything more. Destroying a frame cancels the future of an unfinished task,
    // which may run the caller's continuations; they find the group already empty.
    m_stop.request_stop();
    auto remaining = std::move(m_tasks);
    m_tasks.clear();
    remaining.clear();
}

QFuture<void> TaskGroup::stop()
{
    QFuture<void> done = QtFuture::connect(static_cast<TaskGroupBase *>(this), &TaskGroupBase::finished);
    m_stop.request_stop();
    if (m_tasks.empty())
        emit finished();
    return done;
}

void TaskGroup::resume_task(std::uint64_t id)
{
    if (auto it = m_tasks.find(id); it != m_tasks.end())
        it->second.resume();
}

void TaskGroup::remove_task(std::uint64_t id)
{
    auto node = m_tasks.extract(id);
    if (node.empty())
        return;
    node = {}; // destroys the runner's frame and the frame of any task it still held
    if (m_stop.stop_requested() && m_tasks.empty())
        emit finished();
}

void TaskGroup::post_resume(std::uint64_t id)
{
    QMetaObject::invokeMethod(this, [this, id] { resume_task(id); }, Qt::QueuedConnection);
}

void TaskGroup::post_removal(std::uint64_t id)
{
    QMetaObject::invokeMethod(this, [this, id] { remove_task(id); }, Qt::QueuedConnection);
}

} // namespace tcv
