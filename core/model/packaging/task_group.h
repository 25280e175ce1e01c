#pragma once
// tcv::TaskGroup: owns running coroutine tasks, hands each a stop token of the group, publishes
// each result through a QFuture and stops them all on request.
//
//   QFuture<Result> done = group.spawn(&Importer::prepare_async, importer, path);
//   ...
//   group.stop().then(...);   // finishes once the last task has ended
//
// The member function receives the given arguments followed by a std::stop_token and returns a
// tcv::Task<T>. Tasks start from the group's event loop after spawn has returned and always run
// on the group's thread; the group is used on that thread only. Stopping interrupts no code: a
// task sees the stop through its token, ends, and removes itself. Destroying the group requests
// the stop, then destroys every remaining task, and the futures of unfinished ones report
// cancellation.

#include "core/model/packaging/task.h"
#include "core/model/packaging/task_group_base.h"

#include <QFuture>
#include <QPromise>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace tcv {

namespace task_detail {
template <typename>
struct TaskResult;
template <typename T>
struct TaskResult<Task<T>> {
    using type = T;
};
} // namespace task_detail

class TaskGroup : public TaskGroupBase {
public:
    explicit TaskGroup(QObject *parent = nullptr);
    ~TaskGroup() override;

    template <typename Fn, typename Obj, typename... Args>
    auto spawn(Fn fn, Obj *obj, Args... args)
        -> QFuture<typename task_detail::TaskResult<std::invoke_result_t<Fn &, Obj *&, Args &&..., std::stop_token>>::type>;

    // Finishes when the group has no task left; cancelled if the group is destroyed first.
    // Every later spawn is refused with a cancelled future.
    QFuture<void> stop();

    class AnyTask {
    public:
        class TaskConcept {
        public:
            virtual ~TaskConcept() = default;
            virtual void resume() = 0;
            virtual bool done() const = 0;
        };

        template <typename T>
        class TaskModel final : public TaskConcept {
        public:
            explicit TaskModel(typename Task<T>::handle_type handle) : m_handle(handle) {}
            ~TaskModel() override
            {
                if (m_handle)
                    m_handle.destroy();
            }
            TaskModel(const TaskModel &) = delete;
            TaskModel &operator=(const TaskModel &) = delete;
            void resume() override
            {
                if (m_handle && !m_handle.done())
                    m_handle.resume();
            }
            bool done() const override { return !m_handle || m_handle.done(); }

        private:
            typename Task<T>::handle_type m_handle;
        };

        explicit AnyTask(std::unique_ptr<TaskConcept> task) : m_task(std::move(task)) {}
        void resume() { m_task->resume(); }
        bool done() const { return m_task->done(); }

    private:
        std::unique_ptr<TaskConcept> m_task;
    };

private:
    template <typename T, typename Fn, typename Obj, typename... Args>
    static Task<void> run(TaskGroup *group, std::uint64_t id, QPromise<T> promise, std::stop_token token, Fn fn,
                          Obj *obj, Args... args);

    // Only ever reached through queued calls on the group's thread.
    void resume_task(std::uint64_t id);
    void remove_task(std::uint64_t id);
    void post_resume(std::uint64_t id);
    void post_removal(std::uint64_t id);

    std::uint64_t m_next_id = 0;
    std::unordered_map<std::uint64_t, AnyTask> m_tasks;
    std::stop_source m_stop;
};

template <typename Fn, typename Obj, typename... Args>
auto TaskGroup::spawn(Fn fn, Obj *obj, Args... args)
    -> QFuture<typename task_detail::TaskResult<std::invoke_result_t<Fn &, Obj *&, Args &&..., std::stop_token>>::type>
{
    using T = typename task_detail::TaskResult<std::invoke_result_t<Fn &, Obj *&, Args &&..., std::stop_token>>::type;

    QPromise<T> promise;
    promise.start();
    QFuture<T> future = promise.future();
    if (m_stop.stop_requested()) {
        future.cancel();
        promise.finish();
        return future;
    }

    const std::uint64_t id = m_next_id++;
    Task<void> runner = run<T>(this, id, std::move(promise), m_stop.get_token(), std::move(fn), obj, std::move(args)...);
    m_tasks.emplace(id, AnyTask(std::make_unique<AnyTask::TaskModel<void>>(runner.release())));
    post_resume(id);
    return future;
}

template <typename T, typename Fn, typename Obj, typename... Args>
Task<void> TaskGroup::run(TaskGroup *group, std::uint64_t id, QPromise<T> promise, std::stop_token token, Fn fn,
                          Obj *obj, Args... args)
{
    std::exception_ptr error;
    try {
        // Calling the member function inside the try: one that throws before its body starts
        // still reports on the future and leaves the group, so stop() cannot hang on it.
        Task<T> task = std::invoke(fn, obj, std::move(args)..., token);
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            promise.addResult(co_await task); // dropped when the caller cancelled the future
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        promise.setException(error);
    promise.finish();
    group->post_removal(id);
}

} // namespace tcv
