#pragma once
// A unit clock that stands still until the test moves it. A wait returns when the waiter is
// notified or the clock is advanced, never by itself; every wait is recorded, so a test can tell
// that a thread has gone to sleep, and for how long it meant to.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "devices/units/unit_clock.h"

namespace testsupport {

class ManualClock final : public tcv::units::UnitClock {
public:
    explicit ManualClock(std::int64_t startMs = 1000) : m_now(startMs) {}

    std::int64_t nowMs() const override
    {
        std::lock_guard lock(m_state);
        return m_now;
    }

    void waitFor(std::condition_variable &condition, std::unique_lock<std::mutex> &lock, std::int64_t ms) override
    {
        {
            std::lock_guard state(m_state);
            m_waits.push_back(ms);
            m_condition = &condition;
            m_waiterMutex = lock.mutex();
        }
        m_waitSeen.notify_all();
        condition.wait(lock);
    }

    // Moves the time on and wakes whoever waits on this clock.
    void advance(std::int64_t ms)
    {
        std::condition_variable *condition = nullptr;
        std::mutex *waiterMutex = nullptr;
        {
            std::lock_guard state(m_state);
            m_now += ms;
            condition = m_condition;
            waiterMutex = m_waiterMutex;
        }
        if (condition) {
            // Taking the waiter's lock first means it is either inside its wait or will see the new time.
            std::lock_guard waiter(*waiterMutex);
            condition->notify_all();
        }
    }

    // The durations of every wait so far.
    std::vector<std::int64_t> waits() const
    {
        std::lock_guard lock(m_state);
        return m_waits;
    }

    // Waits (in real time, bounded) until count waits have begun; false when limit passed first.
    bool waitForWaits(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const
    {
        std::unique_lock lock(m_state);
        return m_waitSeen.wait_for(lock, limit, [&] { return m_waits.size() >= count; });
    }

private:
    mutable std::mutex m_state;
    mutable std::condition_variable m_waitSeen;
    std::int64_t m_now;
    std::vector<std::int64_t> m_waits;
    std::condition_variable *m_condition = nullptr;
    std::mutex *m_waiterMutex = nullptr;
};

} // namespace testsupport
