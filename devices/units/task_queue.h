#pragma once
// A unit's queue of waiting tasks, in execution order: by remaining time until due, then by higher
// priority, then first come first served. Producers on any thread insert under the queue lock and
// wake the unit thread; the unit thread takes the next task, and on the way drops image uploads
// that later ones make pointless, so that a burst of animation frames cannot pile up behind a slow
// device.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "devices/units/task_pool.h"
#include "devices/units/unit_clock.h"

class TCVCommTask;

namespace tcv::units {

// Bits of the unit's flag word.
namespace unit_flag {
inline constexpr std::uint32_t Stop = 1u << 0;
inline constexpr std::uint32_t Purge = 1u << 1;
inline constexpr std::uint32_t DisplaySuspended = 1u << 2; // asleep, or a logo or firmware upload is pending
inline constexpr std::uint32_t BSMode = 1u << 9;
} // namespace unit_flag

// What purgeTasks removes: every image upload, or key and region uploads of every key.
inline constexpr std::int32_t purge_all_images = -2;
inline constexpr std::int32_t purge_key_images = -1;

// Whether a waiting task is an upload for key, as the thinning sees it. Uploads of priority 2 or 3
// never match, so they are never thinned.
using UploadMatch = bool (*)(const TCVCommTask &task, std::int32_t key, std::int64_t nowMs);
// Key-image uploads for key: due and not skipped, or any.
bool keyUploadDue(const TCVCommTask &task, std::int32_t key, std::int64_t nowMs);
bool keyUploadAny(const TCVCommTask &task, std::int32_t key, std::int64_t nowMs);
// Full-display uploads, whatever the key: due and not skipped, or any.
bool fullUploadDue(const TCVCommTask &task, std::int32_t key, std::int64_t nowMs);
bool fullUploadAny(const TCVCommTask &task, std::int32_t key, std::int64_t nowMs);

// The state of one run of a unit thread, kept on its stack.
struct RunContext {
    bool restartSleepTimer = true;
    bool wakeRequested = false;
    std::int64_t softwareSleepDelay = 0; // ms
    std::int32_t uploadLimit = 2;        // pending uploads per key that survive thinning
    std::vector<std::size_t> scratch;    // working list of the thinning
    // Key uploads normally; full-display uploads in BS mode or while a screensaver runs.
    UploadMatch dueUploadMatch = keyUploadDue;
    UploadMatch uploadMatch = keyUploadAny;
    std::vector<TCVCommTask *> ready; // tasks the thread schedules itself; queued at the next turn
    // The run's own recurring tasks: owned by the run, never purged.
    TCVCommTask *pollingTask = nullptr;
    TCVCommTask *sleepDogTask = nullptr;
    TCVCommTask *keepAliveTask = nullptr;
};

class TaskQueue {
public:
    using Lock = std::unique_lock<std::mutex>;

    explicit TaskQueue(IPool &pool, UnitClock &clock = SteadyUnitClock::instance());
    // Destroys what still waits, except open tasks (a run's own tasks never outlive its end).
    ~TaskQueue();

    TaskQueue(const TaskQueue &) = delete;
    TaskQueue &operator=(const TaskQueue &) = delete;

    IPool &pool() noexcept { return m_pool; }
    UnitClock &clock() noexcept { return m_clock; }
    std::int64_t nowMs() const { return m_clock.nowMs(); }

    // The queue lock. Insertion, purging, thinning and taking happen under it.
    Lock lock() { return Lock(m_mutex); }
    // Inserts task in its place; held is the caller's lock. Call wakeOne() after releasing it.
    void enqueue(const Lock &held, TCVCommTask *task);
    void wakeOne();
    // Locks, inserts and wakes.
    void post(TCVCommTask *task);

    // Takes the next task, waiting until it is due; a skipped front task is taken at once. Null
    // when a stop was requested, or when nothing waits at all (then the stop flag is set). Serves
    // purge requests on the way. Unit thread only.
    TCVCommTask *takeNext(RunContext &run);

    // The unit's flag word (unit_flag bits). Changed without the lock.
    std::atomic<std::uint32_t> &flags() noexcept { return m_flags; }
    // Sets the stop flag and wakes the thread.
    void requestStop();
    // Asks the unit thread to purge the uploads of key (or purge_all_images, purge_key_images) at
    // its next turn.
    void requestPurge(std::int32_t key);
    // requestPurge, then waits until the unit thread has served it or is stopping. Only for a unit
    // whose thread runs; never on the GUI thread.
    void purgeAndWait(std::int32_t key);

    // Removes waiting image uploads (from the queue and from run.ready), gives them back to the pool
    // and resets the affected pending-upload counters.
    void purgeTasks(const Lock &held, RunContext &run, std::int32_t key);
    // Marks surplus uploads of key skipped so that at most run.uploadLimit stay.
    void thinUploads(const Lock &held, RunContext &run, UploadMatch match, std::int32_t key);

    // Pending image uploads per slot: one per key, then one for the whole display. Replaced, zeroed,
    // by the pre-heat on the unit thread.
    void resetPendingUploads(std::int32_t keyCount);
    // A producer queued an upload for slot; held is its lock.
    void countUpload(const Lock &held, std::int32_t slot);
    // The unit thread finished an upload for slot.
    void uploadDone(std::int32_t slot);
    std::int64_t pendingUploads(std::int32_t slot) const;

    // At the end of a run: empties the queue and run.ready and gives every task back to the pool,
    // except the run's own (kinds 1, 3, 17, 19), which the run releases itself.
    void releaseAll(RunContext &run);

    std::size_t size(const Lock &held) const;

private:
    void insert(TCVCommTask *task, std::int64_t now);
    void serveFront(const Lock &held, RunContext &run, std::int64_t now);
    void coalesceRegions();
    std::atomic<std::int64_t> *counter(std::int32_t slot) const;
    TCVCommTask *popFront();

    IPool &m_pool;
    UnitClock &m_clock;
    std::mutex m_mutex;
    std::condition_variable m_wakeUp;
    std::condition_variable m_purgeServed; // also signalled when the thread stops
    std::vector<TCVCommTask *> m_queue; // front first; a vector so that steady use allocates nothing
    std::atomic<std::uint32_t> m_flags{0};
    std::int32_t m_purgeKey = purge_all_images;
    std::unique_ptr<std::atomic<std::int64_t>[]> m_pendingUploads;
    std::int32_t m_pendingSlots = 0;
};

} // namespace tcv::units
