#pragma once
// tcv::QFutureAwaiter<T>: suspends a coroutine until a QFuture has finished, then resumes it on
// the thread that created the awaiter, from that thread's event loop.
//
//   QFuture<void> unpacked = QtConcurrent::run(unpack, staged, token);
//   co_await tcv::QFutureAwaiter<void>(unpacked);
//
// Start the job in a statement of its own, as above: g++ 12 destroys a lambda or aggregate
// temporary of a co_await expression twice when the suspended frame is destroyed (for instance
// by destroying the task group), which corrupts whatever the lambda captured.
//
// A failed future is thrown in the coroutine as the exception the work threw (unwrapped from
// QUnhandledException); a cancelled one as tcv::canceled_error ("future aborted"). The awaiter
// must be created on the thread that runs the coroutine, and that thread must run an event loop.
// If the coroutine frame is destroyed while suspended, nothing is resumed and the outcome is
// dropped.

#include "core/model/packaging/future_awaiter_base.h"

#include <QFuture>

#include <coroutine>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace tcv {

template <typename T>
class QFutureAwaiter : public QFutureAwaiterBase {
public:
    explicit QFutureAwaiter(QFuture<T> future) : m_future(std::move(future)) {}

    bool await_ready()
    {
        if (!m_future.isFinished())
            return false;
        record_outcome(QFuture<void>(m_future));
        return true;
    }
    void await_suspend(std::coroutine_handle<> coroutine)
    {
        watch(QFuture<void>(m_future), [coroutine] { coroutine.resume(); });
    }
    T await_resume()
    {
        rethrow_if_failed();
        if constexpr (!std::is_void_v<T>) {
            if (m_future.resultCount() == 0)
                throw std::runtime_error("future finished without a result");
            return m_future.result();
        }
    }

private:
    QFuture<T> m_future;
};

} // namespace tcv
