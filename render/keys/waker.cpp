#include "render/keys/waker.h"

namespace KeysComposer {

void Waker::wake()
{
    m_flag.store(true);
    // Taking the hand-off mutex orders this wake after the sleeper's last check of the flag.
    { std::lock_guard guard(m_mutex); }
    m_condition.notify_all();
}

void Waker::wait(std::unique_lock<std::mutex> &held, Clock::time_point deadline)
{
    if (consume())
        return;
    std::unique_lock own(m_mutex);
    held.unlock();
    while (!consume()) {
        if (deadline == Clock::time_point::max()) {
            m_condition.wait(own);
        } else if (m_condition.wait_until(own, deadline) == std::cv_status::timeout) {
            m_flag.store(false);
            break;
        }
    }
    // Never wait for the composer mutex while holding the hand-off one: wakers may hold the
    // composer mutex while they take it.
    own.unlock();
    held.lock();
}

} // namespace KeysComposer
