#include "core/model/packaging/future_awaiter_base.h"

#include <QException>
#include <QMetaObject>

#include <mutex>

namespace tcv {

namespace future_detail {

// Shared between the awaiter and the handlers attached to its future. The handlers run on
// whatever thread finishes the future, so the awaiter may be destroyed on its own thread at the
// same moment: the lock keeps it alive while a handler stores into it or posts to it.
struct AwaiterGuard {
    std::mutex mutex;
    QFutureAwaiterBase *awaiter = nullptr;

    void record(std::exception_ptr error)
    {
        std::lock_guard lock(mutex);
        if (awaiter)
            awaiter->m_error = std::move(error);
    }

    void post_resume(const std::function<void()> &resume)
    {
        std::lock_guard lock(mutex);
        // A call still queued when the awaiter dies is discarded with the awaiter's posted events.
        if (awaiter)
            QMetaObject::invokeMethod(awaiter, resume, Qt::QueuedConnection);
    }
};

namespace {

std::exception_ptr unwrapped(const QUnhandledException &wrapper)
{
    return wrapper.exception() ? wrapper.exception() : std::make_exception_ptr(wrapper);
}

std::exception_ptr aborted()
{
    return std::make_exception_ptr(canceled_error("future aborted"));
}

} // namespace
} // namespace future_detail

QFutureAwaiterBase::QFutureAwaiterBase() : m_guard(std::make_shared<future_detail::AwaiterGuard>())
{
    m_guard->awaiter = this;
}

QFutureAwaiterBase::~QFutureAwaiterBase()
{
    std::lock_guard lock(m_guard->mutex);
    m_guard->awaiter = nullptr;
}

void QFutureAwaiterBase::record_outcome(const QFuture<void> &finished)
{
    try {
        // Rethrows the exception of a failed future.
        QFuture<void>(finished).waitForFinished();
    } catch (const QUnhandledException &wrapper) {
        m_error = future_detail::unwrapped(wrapper);
        return;
    } catch (...) {
        m_error = std::current_exception();
        return;
    }
    if (finished.isCanceled())
        m_error = future_detail::aborted();
}

void QFutureAwaiterBase::watch(const QFuture<void> &future, std::function<void()> resume)
{
    auto guard = m_guard;
    // No context objects: each step runs at once on the thread that completes the one before.
    // The cancellation handler comes first because Qt 6.4's onFailed turns a cancelled future
    // without an exception into a plain finished one; onCanceled hands failures on untouched.
    QFuture<void>(future)
        .onCanceled([guard] { guard->record(future_detail::aborted()); })
        .onFailed([guard](const QUnhandledException &wrapper) { guard->record(future_detail::unwrapped(wrapper)); })
        .onFailed([guard] { guard->record(std::current_exception()); })
        .then([guard, resume = std::move(resume)] { guard->post_resume(resume); });
}

void QFutureAwaiterBase::rethrow_if_failed() const
{
    if (m_error)
        std::rethrow_exception(m_error);
}

} // namespace tcv
