#include "core/base/util/thread_pool.h"

#include "core/base/util/thread_priority.h"

#include <pthread.h>

namespace orv::threads {

namespace {

// Linux limits thread names to 15 bytes. Shorten the prefix rather than the index so that the
// workers of a long-named pool stay distinguishable.
void name_current_thread(const std::string &prefix, std::size_t index)
{
    constexpr std::size_t max_length = 15;
    const std::string suffix = "_" + std::to_string(index);
    std::string name = prefix;
    if (name.size() + suffix.size() > max_length) {
        std::size_t keep = suffix.size() < max_length ? max_length - suffix.size() : 0;
        // Do not cut a UTF-8 sequence in half.
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
        name.resize(keep);
    }
    name += suffix;
    if (name.size() > max_length)
        name.resize(max_length);
    pthread_setname_np(pthread_self(), name.c_str());
}

} // namespace

pool::pool(std::string name, int priority) : m_name(std::move(name)), m_priority(priority) {}

pool::~pool()
{
    try {
        stop();
    } catch (...) {
        // A destructor must not throw; joining only fails on a broken thread library.
    }
}

void pool::start(std::size_t count)
{
    std::lock_guard lifecycle(m_lifecycle);
    std::unique_lock lock(m_mutex);
    if (!m_stopped)
        throw std::runtime_error("unbalanced start/stop with thread pool");
    if (count == 0)
        throw std::invalid_argument("thread pool needs at least one thread");
    try {
        m_workers.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            m_workers.emplace_back(&pool::run_worker, this, i);
    } catch (...) {
        // The workers created so far see the pool stopped with nothing queued and end at once;
        // join them so that no joinable thread outlives this call.
        lock.unlock();
        m_wakeup.notify_all();
        for (auto &worker : m_workers)
            worker.join();
        m_workers.clear();
        throw;
    }
    m_stopped = false;
}

void pool::push(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            throw std::runtime_error("enqueue on stopped thread pool");
        m_tasks.push_back(std::move(task));
    }
    m_wakeup.notify_one();
}

void pool::stop()
{
    std::lock_guard lifecycle(m_lifecycle);
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
        m_stopped = true;
    }
    m_wakeup.notify_all();
    for (auto &worker : m_workers)
        worker.join();
    m_workers.clear();
}

void pool::run_worker(std::size_t index)
{
    {
        std::lock_guard lock(m_mutex);
        set_thread_priority(m_priority);
        if (!m_name.empty())
            name_current_thread(m_name, index);
    }
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wakeup.wait(lock, [this] { return m_stopped || !m_tasks.empty(); });
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

} // namespace orv::threads
