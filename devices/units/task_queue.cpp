#include "devices/units/task_queue.h"

#include <algorithm>
#include <cassert>

#include "devices/units/unit_task.h"

namespace tcv::units {

namespace {

bool is_due(const TCVCommTask &task, std::int64_t now)
{
    return task.due == 0 || task.due <= now;
}

std::int64_t remaining(const TCVCommTask &task, std::int64_t now)
{
    return std::max<std::int64_t>(0, task.due - now);
}

bool thinnable(const TCVCommTask &task, std::int32_t kind)
{
    return task.kind == kind && task.priority <= 1;
}

// Tasks the run owns and releases itself: its open task and its own recurring tasks. A ping that
// a caller queued is not the run's keep-alive task and goes with the others, so these are
// matched by identity, not by kind.
bool owned_by_run(const TCVCommTask &task, const RunContext &run)
{
    return task.kind == task_kind::Open || &task == run.keepAliveTask || &task == run.pollingTask
           || &task == run.sleepDogTask;
}

bool purged_by(const TCVCommTask &task, std::int32_t key)
{
    const bool keyOrRegion = task.kind == task_kind::UploadXImage || task.kind == task_kind::UploadXYWHImage;
    if (key == purge_all_images)
        return keyOrRegion || task.kind == task_kind::UploadFullImage;
    if (key < 0)
        return keyOrRegion;
    return keyOrRegion && task.target() == key;
}

// One pass of the thinning: keeps the first few, then drops one in every step + 1. Returns whether
// it dropped anything.
bool thin_pass(std::vector<TCVCommTask *> &queue, std::vector<std::size_t> &collection, std::int32_t limit)
{
    const auto n = static_cast<std::int64_t>(collection.size());
    const std::int64_t step = std::max<std::int64_t>(1, limit / (n - limit));
    std::int64_t keep = std::max<std::int64_t>(1, step / 2);
    std::size_t kept = 0;
    bool dropped = false;
    for (std::size_t position : collection) {
        if (keep > 0) {
            collection[kept++] = position;
            --keep;
            continue;
        }
        queue[position]->skipped = true;
        dropped = true;
        keep = limit == 0 ? 0 : step;
    }
    collection.resize(kept);
    return dropped;
}

} // namespace

bool keyUploadDue(const TCVCommTask &task, std::int32_t key, std::int64_t nowMs)
{
    return thinnable(task, task_kind::UploadXImage) && !task.skipped && task.target() == key && is_due(task, nowMs);
}

bool keyUploadAny(const TCVCommTask &task, std::int32_t key, std::int64_t)
{
    return thinnable(task, task_kind::UploadXImage) && task.target() == key;
}

bool fullUploadDue(const TCVCommTask &task, std::int32_t, std::int64_t nowMs)
{
    return thinnable(task, task_kind::UploadFullImage) && !task.skipped && is_due(task, nowMs);
}

bool fullUploadAny(const TCVCommTask &task, std::int32_t, std::int64_t)
{
    return thinnable(task, task_kind::UploadFullImage);
}

TaskQueue::TaskQueue(IPool &pool, UnitClock &clock) : m_pool(pool), m_clock(clock)
{
    m_queue.reserve(64);
}

TaskQueue::~TaskQueue()
{
    RunContext none;
    releaseAll(none);
}

void TaskQueue::insert(TCVCommTask *task, std::int64_t now)
{
    const std::int64_t wait = remaining(*task, now);
    const auto place = std::find_if(m_queue.begin(), m_queue.end(), [&](const TCVCommTask *waiting) {
        const std::int64_t other = remaining(*waiting, now);
        return other > wait || (other == wait && waiting->priority < task->priority);
    });
    m_queue.insert(place, task);
}

void TaskQueue::enqueue(const Lock &held, TCVCommTask *task)
{
    assert(held.owns_lock() && held.mutex() == &m_mutex);
    (void)held;
    insert(task, m_clock.nowMs());
}

void TaskQueue::wakeOne()
{
    m_wakeUp.notify_one();
}

void TaskQueue::post(TCVCommTask *task)
{
    {
        Lock held(m_mutex);
        enqueue(held, task);
    }
    wakeOne();
}

void TaskQueue::requestStop()
{
    {
        // Under the lock, so that a thread between its flag check and its wait cannot miss it.
        Lock held(m_mutex);
        m_flags.fetch_or(unit_flag::Stop);
    }
    wakeOne();
    m_purgeServed.notify_all();
}

void TaskQueue::requestPurge(std::int32_t key)
{
    {
        Lock held(m_mutex);
        m_purgeKey = key;
        m_flags.fetch_or(unit_flag::Purge);
    }
    wakeOne();
}

void TaskQueue::purgeAndWait(std::int32_t key)
{
    requestPurge(key);
    Lock held(m_mutex);
    m_purgeServed.wait(held, [this] {
        const std::uint32_t flags = m_flags.load();
        return !(flags & unit_flag::Purge) || (flags & unit_flag::Stop);
    });
}

TCVCommTask *TaskQueue::popFront()
{
    TCVCommTask *front = m_queue.front();
    m_queue.erase(m_queue.begin());
    return front;
}

TCVCommTask *TaskQueue::takeNext(RunContext &run)
{
    Lock held(m_mutex);
    while (true) {
        if (m_flags.load() & unit_flag::Purge) {
            purgeTasks(held, run, m_purgeKey);
            m_flags.fetch_and(~unit_flag::Purge);
            m_purgeServed.notify_all();
        }
        if (m_flags.load() & unit_flag::Stop)
            return nullptr;
        std::int64_t now = m_clock.nowMs();
        if (!m_queue.empty())
            serveFront(held, run, now);
        for (TCVCommTask *task : run.ready)
            insert(task, now);
        run.ready.clear();
        if (m_queue.empty()) {
            m_flags.fetch_or(unit_flag::Stop);
            m_purgeServed.notify_all();
            return nullptr;
        }
        while (!m_queue.empty()) {
            const TCVCommTask &front = *m_queue.front();
            const std::int64_t wait = front.due - now;
            if (front.skipped || wait <= 0)
                return popFront();
            m_clock.waitFor(m_wakeUp, held, wait);
            const std::uint32_t flags = m_flags.load();
            if (flags & unit_flag::Stop)
                return nullptr;
            if (flags & unit_flag::Purge)
                break;
            now = m_clock.nowMs();
        }
    }
}

void TaskQueue::serveFront(const Lock &held, RunContext &run, std::int64_t now)
{
    const TCVCommTask &front = *m_queue.front();
    if (front.kind == task_kind::UploadXYWHImage) {
        if (!front.skipped && m_queue.size() > static_cast<std::size_t>(std::max(1, run.uploadLimit)))
            coalesceRegions();
        return;
    }
    const std::int32_t key = front.target();
    if (run.dueUploadMatch && run.uploadMatch && run.dueUploadMatch(front, key, now))
        thinUploads(held, run, run.uploadMatch, key);
}

void TaskQueue::coalesceRegions()
{
    auto *current = static_cast<TCVCommRegionTask *>(m_queue.front());
    for (auto later = m_queue.begin() + 1; later != m_queue.end(); ++later) {
        if ((*later)->kind != task_kind::UploadXYWHImage || (*later)->skipped)
            continue;
        auto *region = static_cast<TCVCommRegionTask *>(*later);
        if (region->region.contains(current->region)) {
            current->skipped = true;
            current = region;
        } else if (region->region.intersects(current->region)) {
            return;
        }
    }
}

void TaskQueue::thinUploads(const Lock &held, RunContext &run, UploadMatch match, std::int32_t key)
{
    assert(held.owns_lock() && held.mutex() == &m_mutex);
    (void)held;
    const std::int32_t limit = std::max(0, run.uploadLimit);
    if (pendingUploads(key) <= limit)
        return;
    const std::int64_t now = m_clock.nowMs();
    std::size_t first = 0;
    for (;; ++first) {
        if (first == m_queue.size())
            return;
        const TCVCommTask &task = *m_queue[first];
        if (!match(task, key, now))
            continue;
        if (!is_due(task, now))
            return;
        if (!task.skipped)
            break;
    }
    std::vector<std::size_t> &collection = run.scratch;
    collection.clear();
    for (std::size_t position = first; position < m_queue.size(); ++position) {
        TCVCommTask &task = *m_queue[position];
        if (!match(task, key, now))
            continue;
        if (!is_due(task, now))
            break;
        task.skipped = false;
        collection.push_back(position);
    }
    while (static_cast<std::int64_t>(collection.size()) > limit && thin_pass(m_queue, collection, limit)) {
    }
}

void TaskQueue::purgeTasks(const Lock &held, RunContext &run, std::int32_t key)
{
    assert(held.owns_lock() && held.mutex() == &m_mutex);
    (void)held;
    const auto purge = [&](std::vector<TCVCommTask *> &tasks) {
        std::erase_if(tasks, [&](TCVCommTask *task) {
            if (!purged_by(*task, key))
                return false;
            destroyTask(m_pool, task);
            return true;
        });
    };
    purge(run.ready);
    purge(m_queue);
    if (key >= 0 && key < m_pendingSlots - 1) {
        m_pendingUploads[key].store(0);
        return;
    }
    const std::int32_t keys = std::max(0, m_pendingSlots - 1);
    for (std::int32_t slot = 0; slot < keys; ++slot)
        m_pendingUploads[slot].store(0);
    if (key == purge_all_images && m_pendingSlots > 0)
        m_pendingUploads[keys].store(0);
}

void TaskQueue::resetPendingUploads(std::int32_t keyCount)
{
    const std::int32_t slotCount = std::max(0, keyCount) + 1;
    auto counters = std::make_unique<std::atomic<std::int64_t>[]>(static_cast<std::size_t>(slotCount));
    Lock held(m_mutex);
    m_pendingUploads = std::move(counters);
    m_pendingSlots = slotCount;
}

std::atomic<std::int64_t> *TaskQueue::counter(std::int32_t slot) const
{
    if (slot < 0 || slot >= m_pendingSlots)
        return nullptr;
    return &m_pendingUploads[slot];
}

void TaskQueue::countUpload(const Lock &held, std::int32_t slot)
{
    assert(held.owns_lock() && held.mutex() == &m_mutex);
    (void)held;
    if (auto *pending = counter(slot))
        pending->fetch_add(1);
}

void TaskQueue::uploadDone(std::int32_t slot)
{
    // A purge may have zeroed the counter while the upload ran: never count below zero.
    if (auto *pending = counter(slot)) {
        std::int64_t value = pending->load();
        while (value > 0 && !pending->compare_exchange_weak(value, value - 1)) {
        }
    }
}

std::int64_t TaskQueue::pendingUploads(std::int32_t slot) const
{
    const auto *pending = counter(slot);
    return pending ? pending->load() : 0;
}

void TaskQueue::releaseAll(RunContext &run)
{
    Lock held(m_mutex);
    const auto release = [&](std::vector<TCVCommTask *> &tasks) {
        for (TCVCommTask *task : tasks) {
            if (!owned_by_run(*task, run))
                destroyTask(m_pool, task);
        }
        tasks.clear();
    };
    release(run.ready);
    release(m_queue);
}

std::size_t TaskQueue::size(const Lock &held) const
{
    assert(held.owns_lock() && held.mutex() == &m_mutex);
    (void)held;
    return m_queue.size();
}

} // namespace tcv::units
