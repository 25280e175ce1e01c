// Cost of a unit task's trip through pool and queue (build, insert, take, run, give back) with a
// number of tasks already waiting, and of an animation burst that outruns a slow device: 32 keys at
// 60 frames per second, where thinning keeps the backlog per key bounded.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include <benchmark/benchmark.h>

#include "devices/units/task_queue.h"
#include "devices/units/unit_task.h"

namespace {

using namespace tcv::units;

// Time stands still unless the benchmark moves it; nothing here ever has to wait.
class StillClock final : public UnitClock {
public:
    std::int64_t nowMs() const override { return now; }
    void waitFor(std::condition_variable &, std::unique_lock<std::mutex> &, std::int64_t) override {}
    std::int64_t now = 1000;
};

class KeyUpload final : public TCVCommTask {
public:
    KeyUpload(std::int32_t key, std::int32_t priority) : TCVCommTask(task_kind::UploadXImage, nullptr, priority), m_key(key) {}
    std::int32_t target() const override { return m_key; }
    tcv::hw::error_t execute() override { return tcv::hw::ERR_SUCCESS; }

private:
    std::int32_t m_key;
};

void take_and_run(TaskQueue &queue, RunContext &run, TaskPool &pool)
{
    TCVCommTask *task = queue.takeNext(run);
    benchmark::DoNotOptimize(runTask(*task));
    destroyTask(pool, task);
}

void BM_InsertAndDispatch(benchmark::State &state)
{
    const auto pending = static_cast<int>(state.range(0));
    StillClock clock;
    TaskPool pool;
    TaskQueue queue(pool, clock);
    RunContext run;
    // Settings tasks, not uploads, so that no thinning interferes with the plain queue cost.
    for (int i = 0; i < pending; ++i)
        queue.post(createTask<KeyUpload>(pool, -1, 1));
    for (auto _ : state) {
        queue.post(createTask<KeyUpload>(pool, -1, 1)); // goes behind every waiting task
        take_and_run(queue, run, pool);
    }
    queue.releaseAll(run);
}
BENCHMARK(BM_InsertAndDispatch)->Arg(1)->Arg(10)->Arg(100);

// One iteration is one animation frame of 16 ms: a new image for each of 32 keys, then as many
// uploads as a device that takes 1 ms per key image manages in the frame.
void BM_UploadBurst60fps32Keys(benchmark::State &state)
{
    constexpr int keys = 32;
    constexpr std::int64_t frameMs = 16;
    constexpr std::int64_t uploadMs = 1;
    StillClock clock;
    TaskPool pool;
    TaskQueue queue(pool, clock);
    queue.resetPendingUploads(keys);
    RunContext run;
    std::int64_t sent = 0;
    std::int64_t skipped = 0;
    std::int64_t mostPending = 0;
    std::size_t longestQueue = 0;
    for (auto _ : state) {
        {
            auto held = queue.lock();
            for (int key = 0; key < keys; ++key) {
                queue.enqueue(held, createTask<KeyUpload>(pool, key, 1));
                queue.countUpload(held, key);
            }
            longestQueue = std::max(longestQueue, queue.size(held));
        }
        const std::int64_t frameEnd = clock.now + frameMs;
        while (clock.now < frameEnd) {
            TCVCommTask *task = queue.takeNext(run);
            if (!task)
                break;
            const std::int32_t key = task->target();
            if (runTask(*task)) {
                ++sent;
                clock.now += uploadMs;
            } else {
                ++skipped;
            }
            queue.uploadDone(key);
            destroyTask(pool, task);
        }
        clock.now = frameEnd;
        for (int key = 0; key < keys; ++key)
            mostPending = std::max(mostPending, queue.pendingUploads(key));
    }
    state.counters["sent/frame"] = benchmark::Counter(double(sent) / double(state.iterations()));
    state.counters["skipped/frame"] = benchmark::Counter(double(skipped) / double(state.iterations()));
    state.counters["most pending/key"] = benchmark::Counter(double(mostPending));
    state.counters["longest queue"] = benchmark::Counter(double(longestQueue));
    queue.releaseAll(run);
}
BENCHMARK(BM_UploadBurst60fps32Keys);

} // namespace

BENCHMARK_MAIN();
