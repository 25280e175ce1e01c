#pragma once
// A small fixed-size worker pool for CPU-heavy background work.
//
//   orv::threads::pool workers("webp-pool", 3);
//   workers.start(4);
//   auto done = workers.enqueue([](int frame) { return decode(frame); }, 7);
//   workers.stop();   // runs everything queued before returning
//
// A pool is created stopped; start and stop may alternate. Tasks run first in, first out, each
// on one worker, never under the pool's lock, so a task may queue further work.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace orv::threads {

class pool {
public:
    // name prefixes the worker threads' names (name_0, name_1, ...); empty leaves them unnamed.
    // priority is the level 0-6 each worker applies to itself with set_thread_priority.
    pool(std::string name, int priority);
    ~pool();
    pool(const pool &) = delete;
    pool &operator=(const pool &) = delete;

    // Starts count workers. Throws std::runtime_error "unbalanced start/stop with thread pool"
    // when the pool is running, std::invalid_argument for a count of 0 (queued work would never
    // run), and the system's error when a thread cannot be created.
    void start(std::size_t count);

    // Queues f(args...) and returns the future of its result; an exception thrown by f lands in
    // that future. Throws std::runtime_error "enqueue on stopped thread pool" when stopped.
    template <typename F, typename... Args>
    auto enqueue(F &&f, Args &&...args)
        -> std::future<std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>>;

    // Runs every queued task, then ends and joins the workers. Does nothing when stopped.
    void stop();

private:
    void push(std::function<void()> task);
    void run_worker(std::size_t index);

    std::vector<std::thread> m_workers;
    std::deque<std::function<void()>> m_tasks;
    std::mutex m_mutex;
    std::condition_variable m_wakeup;
    bool m_stopped = true;
    std::string m_name;
    int m_priority = 0;
    // Serialises start and stop so that two callers never join or create the same workers.
    std::mutex m_lifecycle;
};

template <typename F, typename... Args>
auto pool::enqueue(F &&f, Args &&...args)
    -> std::future<std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>>
{
    using result_type = std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>;
    auto task = std::make_shared<std::packaged_task<result_type()>>(
        [f = std::forward<F>(f), ... args = std::forward<Args>(args)]() mutable -> result_type {
            return std::invoke(std::move(f), std::move(args)...);
        });
    auto future = task->get_future();
    push([task = std::move(task)] { (*task)(); });
    return future;
}

} // namespace orv::threads
