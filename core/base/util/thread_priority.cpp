#include "core/base/util/thread_priority.h"

#include <pthread.h>
#include <sched.h>

namespace orv::threads::detail {

int priority_for_level(int min, int max, int level)
{
    // Wide arithmetic so that a wild level saturates instead of overflowing.
    const long long span = static_cast<long long>(max - min) * level;
    if (span < -5)
        return min;
    const long long priority = min + span / 6;
    return priority > max ? max : static_cast<int>(priority);
}

} // namespace orv::threads::detail

int set_thread_priority(int level)
{
    int policy = 0;
    sched_param param{};
    if (const int rc = pthread_getschedparam(pthread_self(), &policy, &param); rc != 0)
        return rc;
    const int min = sched_get_priority_min(policy);
    if (min < 0)
        return min;
    const int max = sched_get_priority_max(policy);
    if (max < 0)
        return max;
    param.sched_priority = orv::threads::detail::priority_for_level(min, max, level);
    return pthread_setschedparam(pthread_self(), policy, &param);
}
