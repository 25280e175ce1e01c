#pragma once
// Waiting helpers for tests of work that runs on the owner's event loop and the global pool.

#include <chrono>
#include <functional>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include "support/test_support.h"

namespace restest {

using testsupport::wait_until;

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
