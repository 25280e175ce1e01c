#include "core/model/packaging/future_awaiter.h"
#include "core/model/packaging/task_group.h"

#include "support/test_support.h"
#include <QCoreApplication>
#include <QException>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace std::chrono_literals;

using testsupport::wait_until;

class JobError : public QException {
public:
    void raise() const override { throw *this; }
    JobError *clone() const override { return new JobError(*this); }
    const char *what() const noexcept override { return "job error"; }
};

// "kind: message" of what a finished future or a coroutine threw.
std::string describe(std::exception_ptr error)
{
    if (!error)
        return "none";
    try {
        std::rethrow_exception(error);
    } catch (const tcv::canceled_error &e) {
        return std::string("canceled_error: ") + e.what();
    } catch (const JobError &e) {
        return std::string("JobError: ") + e.what();
    } catch (const std::runtime_error &e) {
        return std::string("runtime_error: ") + e.what();
    } catch (const std::logic_error &e) {
        return std::string("logic_error: ") + e.what();
    } catch (const QUnhandledException &) {
        return "QUnhandledException";
    } catch (...) {
        return "unknown";
    }
}

template <typename T>
std::string outcome(QFuture<T> future)
{
    try {
        future.waitForFinished();
    } catch (...) {
        return describe(std::current_exception());
    }
    return future.isCanceled() ? "cancelled" : "none";
}

// Holds a pool job until the test opens its gate.
void wait_gate(const std::atomic<bool> &gate)
{
    gate.wait(false);
}

void open_gate(std::atomic<bool> &gate)
{
    gate = true;
    gate.notify_all();
}

struct Worker {
    std::atomic<int> calls{0};
    std::atomic<int> started{0};
    std::atomic<bool> after_await{false};
    QThread *resumed_on = nullptr;

    tcv::Task<int> add(int a, int b, std::stop_token)
    {
        ++calls;
        co_return a + b;
    }

    tcv::Task<std::string> describe_sum(int a, std::stop_token token)
    {
        const int sum = co_await add(a, 1, token);
        co_return "sum " + std::to_string(sum);
    }

    tcv::Task<void> fail(std::string text, std::stop_token)
    {
        ++calls;
        if (!text.empty())
            throw std::runtime_error(text);
        co_return;
    }

    tcv::Task<int> rescue(std::string text, std::stop_token token)
    {
        try {
            co_await fail(text, token);
        } catch (const std::runtime_error &) {
            co_return 7;
        }
        co_return 0;
    }

    // Not a coroutine: throws before any task exists.
    tcv::Task<int> refuse(std::stop_token) { throw std::invalid_argument("refused"); }

    tcv::Task<void> await_job(QFuture<void> job, std::stop_token)
    {
        ++started;
        try {
            co_await tcv::QFutureAwaiter<void>(job);
        } catch (...) {
            resumed_on = QThread::currentThread();
            throw;
        }
        resumed_on = QThread::currentThread();
        after_await = true;
    }

    // Polls its token on the pool the way the unpacking stages do; would run for a minute.
    tcv::Task<int> long_job(std::stop_token token)
    {
        ++started;
        QFuture<void> job = QtConcurrent::run([token] {
            std::mutex mutex;
            std::condition_variable_any stopped;
            std::unique_lock lock(mutex);
            stopped.wait_for(lock, token, 60s, [] { return false; });
            if (token.stop_requested())
                throw std::runtime_error("stopped");
        });
        co_await tcv::QFutureAwaiter<void>(job);
        after_await = true;
        co_return 1;
    }
};

TEST(TaskGroup, TasksRunLazilyAndCarryValuesAndExceptionsThroughTheChain)
{
    tcv::TaskGroup group;
    Worker worker;

    QFuture<int> sum = group.spawn(&Worker::add, &worker, 2, 3);
    EXPECT_EQ(worker.calls, 0) << "a task starts from the event loop, after spawn has returned";
    QFuture<std::string> text = group.spawn(&Worker::describe_sum, &worker, 4);
    QFuture<int> rescued = group.spawn(&Worker::rescue, &worker, std::string("inner failure"));
    QFuture<void> failed = group.spawn(&Worker::fail, &worker, std::string("broken"));
    QFuture<int> refused = group.spawn(&Worker::refuse, &worker);

    ASSERT_TRUE(wait_until([&] {
        return sum.isFinished() && text.isFinished() && rescued.isFinished() && failed.isFinished() &&
               refused.isFinished();
    }));
    EXPECT_EQ(sum.result(), 5);
    EXPECT_EQ(text.result(), "sum 5");
    EXPECT_EQ(rescued.result(), 7);
    EXPECT_EQ(outcome(failed), "runtime_error: broken");
    EXPECT_EQ(outcome(refused), "logic_error: refused");

    // Every task removed itself, the failed ones included: the stop finishes.
    QFuture<void> stopped = group.stop();
    EXPECT_TRUE(wait_until([&] { return stopped.isFinished(); }));
    EXPECT_FALSE(stopped.isCanceled());
}

enum class JobEnd { succeeds, throws_std, throws_qexception, cancelled };

struct AwaitCase {
    const char *name;
    JobEnd end;
    bool finished_before_await;
    const char *expected;
};

class FutureAwaiterTest : public ::testing::TestWithParam<AwaitCase> {};

TEST_P(FutureAwaiterTest, CoroutineSeesTheJobOutcomeOnTheGroupThread)
{
    const AwaitCase &c = GetParam();
    std::atomic<bool> gate{c.finished_before_await};
    std::atomic<QThread *> job_thread{nullptr};
    QPromise<void> manual; // stands in for a job that gets cancelled

    QFuture<void> job;
    if (c.end == JobEnd::cancelled) {
        manual.start();
        job = manual.future();
    } else {
        job = QtConcurrent::run([&gate, &job_thread, end = c.end] {
            wait_gate(gate);
            job_thread = QThread::currentThread();
            if (end == JobEnd::throws_std)
                throw std::runtime_error("disk full");
            if (end == JobEnd::throws_qexception)
                throw JobError();
        });
    }
    auto finish_job = [&] {
        if (c.end == JobEnd::cancelled) {
            job.cancel();
            manual.finish();
        }
        open_gate(gate);
    };
    if (c.finished_before_await) {
        finish_job();
        ASSERT_TRUE(wait_until([&] { return job.isFinished(); }));
    }

    tcv::TaskGroup group;
    Worker worker;
    QFuture<void> task = group.spawn(&Worker::await_job, &worker, job);
    if (!c.finished_before_await) {
        ASSERT_TRUE(wait_until([&] { return worker.started == 1; }));
        EXPECT_EQ(worker.resumed_on, nullptr) << "suspended until the job ends";
        finish_job();
    }
    ASSERT_TRUE(wait_until([&] { return task.isFinished(); }));

    EXPECT_EQ(outcome(task), c.expected);
    EXPECT_EQ(worker.resumed_on, QCoreApplication::instance()->thread());
    if (c.end != JobEnd::cancelled) {
        EXPECT_NE(job_thread.load(), QCoreApplication::instance()->thread());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, FutureAwaiterTest,
    ::testing::Values(AwaitCase{"succeeds_later", JobEnd::succeeds, false, "none"},
                      AwaitCase{"succeeded_before", JobEnd::succeeds, true, "none"},
                      AwaitCase{"throws_later", JobEnd::throws_std, false, "runtime_error: disk full"},
                      AwaitCase{"threw_before", JobEnd::throws_std, true, "runtime_error: disk full"},
                      AwaitCase{"qexception_later", JobEnd::throws_qexception, false, "JobError: job error"},
                      AwaitCase{"qexception_before", JobEnd::throws_qexception, true, "JobError: job error"},
                      AwaitCase{"cancelled_later", JobEnd::cancelled, false, "canceled_error: future aborted"},
                      AwaitCase{"cancelled_before", JobEnd::cancelled, true, "canceled_error: future aborted"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TaskGroup, AwaitResumesOnTheGroupsOwnThread)
{
    QThread thread;
    thread.start();
    auto *group = new tcv::TaskGroup;
    group->moveToThread(&thread);
    Worker worker;

    std::atomic<bool> gate{false};
    QFuture<void> task;
    QMetaObject::invokeMethod(
        group,
        [&] { task = group->spawn(&Worker::await_job, &worker, QtConcurrent::run([&gate] { wait_gate(gate); })); },
        Qt::BlockingQueuedConnection);
    open_gate(gate);
    task.waitForFinished();

    EXPECT_TRUE(worker.after_await);
    EXPECT_EQ(worker.resumed_on, &thread);
    group->deleteLater();
    thread.quit();
    thread.wait();
}

TEST(TaskGroup, StopEndsLongRunningTasksAndFinishesAfterTheLastOne)
{
    tcv::TaskGroup group;
    Worker worker;
    int finished_signals = 0;
    bool tasks_done_at_signal = false;

    QFuture<int> first = group.spawn(&Worker::long_job, &worker);
    QFuture<int> second = group.spawn(&Worker::long_job, &worker);
    QObject::connect(&group, &tcv::TaskGroupBase::finished, [&] {
        ++finished_signals;
        tasks_done_at_signal = first.isFinished() && second.isFinished();
    });
    ASSERT_TRUE(wait_until([&] { return worker.started == 2; }));

    const auto begun = std::chrono::steady_clock::now();
    QFuture<void> stopped = group.stop();
    QFuture<void> stopped_again = group.stop();
    EXPECT_FALSE(stopped.isFinished()) << "tasks are still running";

    ASSERT_TRUE(wait_until([&] { return stopped.isFinished(); }, 10s));
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 10s);
    EXPECT_TRUE(stopped_again.isFinished());
    EXPECT_FALSE(stopped.isCanceled());
    EXPECT_EQ(finished_signals, 1);
    EXPECT_TRUE(tasks_done_at_signal);
    EXPECT_EQ(outcome(first), "runtime_error: stopped");
    EXPECT_EQ(outcome(second), "runtime_error: stopped");
    EXPECT_FALSE(worker.after_await);

    // A stopped group refuses new work without calling the member function.
    const int calls = worker.calls;
    QFuture<int> late = group.spawn(&Worker::add, &worker, 1, 1);
    EXPECT_TRUE(late.isStarted());
    EXPECT_TRUE(late.isFinished());
    EXPECT_TRUE(late.isCanceled());
    testsupport::drain_events();
    EXPECT_EQ(worker.calls, calls);
}

TEST(TaskGroup, StopOnAnEmptyGroupFinishesAtOnce)
{
    tcv::TaskGroup group;
    int finished_signals = 0;
    QObject::connect(&group, &tcv::TaskGroupBase::finished, [&] { ++finished_signals; });

    QFuture<void> stopped = group.stop();
    EXPECT_TRUE(stopped.isFinished());
    EXPECT_FALSE(stopped.isCanceled());
    testsupport::drain_events();
    EXPECT_EQ(finished_signals, 1);
}

TEST(TaskGroup, StopFutureIsCancelledWhenTheGroupGoesFirst)
{
    auto group = std::make_unique<tcv::TaskGroup>();
    Worker worker;
    QFuture<int> task = group->spawn(&Worker::long_job, &worker);
    ASSERT_TRUE(wait_until([&] { return worker.started == 1; }));
    QFuture<void> stopped = group->stop();
    group.reset(); // before the queued removal could run

    EXPECT_TRUE(stopped.isFinished());
    EXPECT_TRUE(stopped.isCanceled());
    EXPECT_TRUE(task.isCanceled());
}

TEST(TaskGroup, DestroyingTheGroupCancelsTasksAndDropsTheJobsEnd)
{
    std::atomic<bool> gate{false};
    QFuture<void> job = QtConcurrent::run([&gate] { wait_gate(gate); });
    auto group = std::make_unique<tcv::TaskGroup>();
    Worker worker;
    QFuture<void> task = group->spawn(&Worker::await_job, &worker, job);
    ASSERT_TRUE(wait_until([&] { return worker.started == 1; }));

    group.reset();
    EXPECT_TRUE(task.isFinished());
    EXPECT_TRUE(task.isCanceled());
    EXPECT_FALSE(job.isFinished()) << "the pool job keeps running";

    open_gate(gate);
    ASSERT_TRUE(wait_until([&] { return job.isFinished(); }));
    testsupport::drain_events();
    EXPECT_EQ(worker.resumed_on, nullptr) << "the job's end resumes nothing";
}

TEST(TaskGroup, CancellingASpawnFutureLetsTheTaskRunButDropsItsResult)
{
    std::atomic<bool> gate{false};
    tcv::TaskGroup group;
    Worker worker;
    QFuture<void> task = group.spawn(&Worker::await_job, &worker, QtConcurrent::run([&gate] { wait_gate(gate); }));
    ASSERT_TRUE(wait_until([&] { return worker.started == 1; }));

    task.cancel();
    open_gate(gate);
    ASSERT_TRUE(wait_until([&] { return worker.after_await.load(); }));
    EXPECT_TRUE(task.isCanceled());

    QFuture<int> value = group.spawn(&Worker::add, &worker, 1, 2);
    value.cancel();
    QFuture<void> stopped = group.stop();
    ASSERT_TRUE(wait_until([&] { return stopped.isFinished(); }));
    EXPECT_EQ(worker.calls, 1) << "the cancelled task still ran";
    EXPECT_EQ(value.resultCount(), 0);
}

} // namespace
