#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "devices/protocols/color_tasks.h"
#include "devices/units/task_queue.h"
#include "tests/devices/manual_clock.h"
#include "tests/devices/units/allocation_count.h"
#include "tests/devices/units/probe_tasks.h"

using namespace tcv::units;

namespace {

static_assert(sizeof(TCVCommSetButtonRGBTask) <= task_block_size);
static_assert(sizeof(TCVCommSetFillerRGBTask) <= task_block_size);
static_assert(sizeof(TCVCommRegionTask) <= task_block_size);

// As light as a real setting task.
class SettingTask final : public TCVCommTask {
public:
    SettingTask(std::int32_t priority, std::int32_t key) : TCVCommTask(task_kind::SetRGB, nullptr, priority), m_key(key) {}
    std::int32_t target() const override { return m_key; }
    tcv::hw::error_t execute() override { return tcv::hw::ERR_SUCCESS; }

private:
    std::int32_t m_key;
};

TEST(TaskPool, ReusesBlocksInsteadOfTheHeap)
{
    TaskPool pool;
    std::vector<void *> blocks;
    for (int i = 0; i < 8; ++i)
        blocks.push_back(pool.allocate());
    for (void *block : blocks)
        pool.deallocate(block);
    ASSERT_EQ(pool.heapBlocks(), 8u);

    unittests::AllocationCount allocations;
    for (int round = 0; round < 100; ++round) {
        for (void *&block : blocks)
            block = pool.allocate();
        for (void *block : blocks)
            pool.deallocate(block);
    }
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_EQ(pool.heapBlocks(), 8u);
}

// A steady stream through pool and queue costs no allocation beyond what QObject itself takes for
// each task it constructs.
TEST(TaskPool, ASteadyTaskStreamAllocatesNothingOfItsOwn)
{
    testsupport::ManualClock clock;
    TaskPool pool;
    TaskQueue queue(pool, clock);
    RunContext run;
    std::size_t perTask = 0;
    {
        unittests::AllocationCount bare;
        SettingTask task(1, 0);
        perTask = bare.count();
    }
    const auto cycle = [&](int tasks) {
        for (int i = 0; i < tasks; ++i)
            queue.post(createTask<SettingTask>(pool, 1 + i % 3, i));
        for (int i = 0; i < tasks; ++i) {
            TCVCommTask *task = queue.takeNext(run);
            ASSERT_NE(task, nullptr);
            runTask(*task);
            destroyTask(pool, task);
        }
    };
    cycle(32); // warm: the free list and the queue reach their working size
    const std::size_t warmBlocks = pool.heapBlocks();

    unittests::AllocationCount allocations;
    for (int round = 0; round < 50; ++round)
        cycle(32);
    EXPECT_EQ(allocations.count(), 50 * 32 * perTask);
    EXPECT_EQ(pool.heapBlocks(), warmBlocks);
}

TEST(TaskPool, ServesManyThreadsAtOnce)
{
    TaskPool pool;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pool] {
            for (int i = 0; i < 2000; ++i) {
                void *a = pool.allocate();
                void *b = pool.allocate();
                pool.deallocate(a);
                pool.deallocate(b);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_LE(pool.heapBlocks(), 8u);
}

TEST(TaskPool, ATaskGoesBackToItsBlock)
{
    TaskPool pool;
    unittests::Journal journal;
    TCVCommTask *task = createTask<unittests::ProbeTask>(pool, journal, "one", task_kind::SetRGB, 1);
    void *block = dynamic_cast<void *>(task);
    destroyTask(pool, task);
    EXPECT_EQ(journal.ended, std::vector<std::string>{"one"});
    EXPECT_EQ(pool.allocate(), block);
    pool.deallocate(block);
}

} // namespace
