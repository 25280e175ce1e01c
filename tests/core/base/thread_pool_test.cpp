#include "core/base/util/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <pthread.h>
#include <set>
#include <stdexcept>

namespace {

using orv::threads::pool;

std::string current_thread_name()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

template <typename F>
std::string error_text_of(F &&f)
{
    try {
        f();
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return "no error";
}

TEST(ThreadPool, MisuseThrowsRuntimeErrors)
{
    pool workers("misuse", 0);
    EXPECT_EQ(error_text_of([&] { workers.enqueue([] {}); }), "enqueue on stopped thread pool");
    workers.start(1);
    EXPECT_EQ(error_text_of([&] { workers.start(1); }), "unbalanced start/stop with thread pool");
    workers.stop();
    workers.stop(); // a no-op on a stopped pool
    EXPECT_EQ(error_text_of([&] { workers.enqueue([] {}); }), "enqueue on stopped thread pool");
    EXPECT_THROW(workers.start(0), std::invalid_argument);

    workers.start(2); // start, stop, start is allowed
    EXPECT_EQ(workers.enqueue([](int a, int b) { return a + b; }, 2, 3).get(), 5);
}

TEST(ThreadPool, OneWorkerRunsTasksInOrderAndStopWaitsForAll)
{
    pool workers("order", 2);
    workers.start(1);
    std::vector<int> ran; // touched by the single worker only
    for (int i = 0; i < 10; ++i) {
        workers.enqueue([&ran, i] { ran.push_back(i); });
    }
    workers.stop();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(ThreadPool, ExceptionLandsInTheFutureAndThePoolGoesOn)
{
    pool workers("throws", 3);
    workers.start(1);
    auto failing = workers.enqueue([]() -> int { throw std::logic_error("bad frame"); });
    auto next = workers.enqueue([](std::unique_ptr<int> p) { return *p * 2; }, std::make_unique<int>(21));
    EXPECT_THROW(failing.get(), std::logic_error);
    EXPECT_EQ(next.get(), 42);
}

TEST(ThreadPool, TaskMayQueueMoreWork)
{
    pool workers("nested", 3);
    workers.start(1);
    std::atomic<int> inner_ran{0};
    auto outer = workers.enqueue([&] { return workers.enqueue([&] { ++inner_ran; }); });
    auto inner = outer.get();
    inner.get();
    workers.stop();
    EXPECT_EQ(inner_ran.load(), 1);
}

std::set<std::string> worker_names(const std::string &pool_name, int count)
{
    pool workers(pool_name, 3);
    workers.start(static_cast<std::size_t>(count));
    // Every task waits for the others, so each runs on a worker of its own.
    std::latch all_running(count);
    std::vector<std::future<std::string>> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(workers.enqueue([&] {
            all_running.arrive_and_wait();
            return current_thread_name();
        }));
    }
    std::set<std::string> result;
    for (auto &name : names)
        result.insert(name.get());
    return result;
}

TEST(ThreadPool, WorkersAreNamedAfterThePool)
{
    EXPECT_EQ(worker_names("webp-pool", 2), (std::set<std::string>{"webp-pool_0", "webp-pool_1"}));
    // Linux keeps 15 bytes of a thread name; the index survives, the prefix is shortened.
    EXPECT_EQ(worker_names("CKeysComposer-pool", 2), (std::set<std::string>{"CKeysComposer_0", "CKeysComposer_1"}));
}

TEST(ThreadPool, EmptyNameLeavesTheInheritedName)
{
    EXPECT_EQ(worker_names("", 1), (std::set<std::string>{current_thread_name()}));
}

} // namespace
