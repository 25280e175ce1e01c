#pragma once
// The time a unit thread schedules by, and how it waits for it. Tests replace the steady clock with
// one they drive by hand.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tcv::units {

class UnitClock {
public:
    virtual ~UnitClock() = default;
    // Milliseconds of a monotonic clock.
    virtual std::int64_t nowMs() const = 0;
    // With lock held, waits on condition until it is notified or about ms have passed. May return
    // early: callers look at their state again.
    virtual void waitFor(std::condition_variable &condition, std::unique_lock<std::mutex> &lock, std::int64_t ms) = 0;
};

class SteadyUnitClock final : public UnitClock {
public:
    static SteadyUnitClock &instance();

    std::int64_t nowMs() const override;
    void waitFor(std::condition_variable &condition, std::unique_lock<std::mutex> &lock, std::int64_t ms) override;
};

} // namespace tcv::units
