#pragma once
// Waiting helpers for tests of work that runs on the owner's event loop and the global pool.

#include <chrono>
#include <functional>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace restest {

// Runs the event loop until the condition holds or the timeout passes; the condition's last value.
inline bool wait_until(const std::function<bool()> &condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

// Runs the event loop for the whole duration, then waits for the pool's jobs to end.
inline void settle(std::chrono::milliseconds duration = std::chrono::milliseconds(200))
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace restest
