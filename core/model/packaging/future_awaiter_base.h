#pragma once
// The non-template side of tcv::QFutureAwaiter and the exception of a cancelled await.
// Kept free of <coroutine>, which Qt's meta-object compiler cannot parse.

#include <QFuture>
#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace tcv {

class canceled_error : public std::runtime_error {
public:
    explicit canceled_error(const std::string &what = "future aborted") : std::runtime_error(what) {}
};

namespace future_detail {
struct AwaiterGuard;
}

// Gives the awaiter a thread affinity and tells the handlers on other threads whether it still
// exists. The outcome lives here rather than in the template so that it stays valid until the
// guard has been cut in this destructor.
class QFutureAwaiterBase : public QObject {
    Q_OBJECT
public:
    ~QFutureAwaiterBase() override;

protected:
    QFutureAwaiterBase();

    // Ready path: records what the handlers of watch() would have recorded for a finished future.
    void record_outcome(const QFuture<void> &finished);
    // Suspended path: records the outcome from whatever thread finishes the future, then posts
    // resume to this object's thread, unless the awaiter has been destroyed by then.
    void watch(const QFuture<void> &future, std::function<void()> resume);
    void rethrow_if_failed() const;

private:
    friend struct future_detail::AwaiterGuard;

    std::exception_ptr m_error;
    std::shared_ptr<future_detail::AwaiterGuard> m_guard;
};

} // namespace tcv
