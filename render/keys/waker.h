#pragma once
// The wake-up hand-off between a keys composer's thread and whoever has news for it (the
// composer's own operations and the decoding jobs on pool workers).
//
// Wakers set a flag and then notify; the sleeper consumes the flag before it blocks, so a wake
// that arrives between its check and its wait is never lost. Decoding jobs wake without the
// composer mutex (its holder may be waiting for them), so the hand-off has a small mutex of its own.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace KeysComposer {

class Waker {
public:
    using Clock = std::chrono::steady_clock;

    Waker() = default;
    Waker(const Waker &) = delete;
    Waker &operator=(const Waker &) = delete;

    // Sets the wake flag and notifies the sleeper. Callable from any thread, with or without the
    // composer mutex.
    void wake();

    // Clears the flag and answers whether it was set.
    bool consume() noexcept { return m_flag.exchange(false); }

    // Called with the composer mutex held (`held`): returns at once when the flag was set, else
    // releases `held` and sleeps until a wake or `deadline` (Clock::time_point::max() for none)
    // and takes `held` again. The flag is clear on return.
    void wait(std::unique_lock<std::mutex> &held, Clock::time_point deadline);

private:
    std::atomic<bool> m_flag{true}; // set at construction: the thread's first pass runs at once
    std::mutex m_mutex;
    std::condition_variable m_condition;
};

} // namespace KeysComposer
