#pragma once
// The base of every unit task: a small object built in a block of the unit's task pool, queued by
// due time and priority, executed once on the unit thread against the unit's protocol object and
// handed back to the pool. Tasks are never deleted through the general heap: createTask() and
// destroyTask() are the only way in and out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <QByteArray>
#include <QObject>
#include <QRect>

#include "devices/hw/device.h"
#include "devices/protocols/hw_error.h"
#include "devices/units/task_pool.h"

class TCVHWCommImp;

namespace tcv::units::task_kind {
inline constexpr std::int32_t Open = 1;
inline constexpr std::int32_t Preheat = 2;
inline constexpr std::int32_t Ping = 3;
inline constexpr std::int32_t ShowLogo = 4; // named only; no task has this kind
inline constexpr std::int32_t SetBacklight = 5;
inline constexpr std::int32_t SetLEDRGB = 6;
inline constexpr std::int32_t SetSleepDelay = 7;
inline constexpr std::int32_t SetDialTickPattern = 8;
inline constexpr std::int32_t SetDialHapticPattern = 9;
inline constexpr std::int32_t UploadXImage = 10;
inline constexpr std::int32_t UploadFullImage = 11;
inline constexpr std::int32_t UploadXYWHImage = 12;
inline constexpr std::int32_t SetFullRGB = 13;
inline constexpr std::int32_t SetRGB = 14;
inline constexpr std::int32_t UploadLogo = 15;
inline constexpr std::int32_t UploadContext = 16;
inline constexpr std::int32_t ReadKeys = 17;
inline constexpr std::int32_t UpdateFW = 18;
inline constexpr std::int32_t SleepDog = 19;
inline constexpr std::int32_t SetTriggerLevel = 20;
inline constexpr std::int32_t Claim = 21;
inline constexpr std::int32_t SetBSMode = 22;
} // namespace tcv::units::task_kind

class TCVCommTask : public QObject {
    Q_OBJECT

public:
    TCVCommTask(std::int32_t kind, TCVHWCommImp *unit, std::int32_t priority = 1);
    ~TCVCommTask() override;

    // The key or cache slot the task concerns (full-display uploads: the key count); -1 for none.
    // The queue counts pending uploads and thins superseded ones by it.
    virtual std::int32_t target() const;
    // Performs the task on unit; 0 is success.
    virtual tcv::hw::error_t execute() = 0;

    // "Open", "Preheat", ... or "Unknown " and the number.
    static std::string kindName(std::int32_t kind);

    std::int32_t kind;
    bool skipped = false;   // superseded by a later task: leaves the queue at the front unexecuted
    TCVHWCommImp *unit;     // not owned
    std::int32_t priority;  // among tasks due together the higher runs first
    std::int64_t due = 0;   // steady-clock milliseconds; 0 = at once

signals:
    void reportCommand(const tcv::hw::device &deviceId, const QByteArray &command);
};

// Base of every region upload (kind 12): the queue drops a waiting one whose rectangle a later
// one covers.
class TCVCommRegionTask : public TCVCommTask {
    Q_OBJECT

public:
    TCVCommRegionTask(TCVHWCommImp *unit, const QRect &region, std::int32_t priority = 1);

    QRect region;
};

namespace tcv::units {

// Builds a task in a block of pool. Every task class must fit one block.
template <class Task, class... Args>
Task *createTask(IPool &pool, Args &&...args)
{
    static_assert(sizeof(Task) <= task_block_size, "a task must fit one pool block");
    static_assert(alignof(Task) <= alignof(std::max_align_t));
    void *block = pool.allocate();
    try {
        return new (block) Task(std::forward<Args>(args)...);
    } catch (...) {
        pool.deallocate(block);
        throw;
    }
}

// Executes a taken task, unless a later task made it pointless: then nullopt, and nothing reached
// the unit.
std::optional<tcv::hw::error_t> runTask(TCVCommTask &task);

// Ends a task made by createTask and gives its block back. Null is ignored.
void destroyTask(IPool &pool, TCVCommTask *task) noexcept;

} // namespace tcv::units
