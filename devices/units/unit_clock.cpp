#include "devices/units/unit_clock.h"

#include <chrono>

namespace tcv::units {

SteadyUnitClock &SteadyUnitClock::instance()
{
    static SteadyUnitClock clock;
    return clock;
}

std::int64_t SteadyUnitClock::nowMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SteadyUnitClock::waitFor(std::condition_variable &condition, std::unique_lock<std::mutex> &lock, std::int64_t ms)
{
    condition.wait_for(lock, std::chrono::milliseconds(ms));
}

} // namespace tcv::units
