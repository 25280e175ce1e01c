#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devices/units/task_queue.h"
#include "tests/devices/manual_clock.h"
#include "tests/devices/units/probe_tasks.h"

using namespace tcv::units;
using unittests::Journal;
using unittests::ProbeRegionTask;
using unittests::ProbeTask;

namespace {

constexpr std::int32_t keys = 8;
constexpr std::int32_t generic = task_kind::SetLEDRGB;

class TaskQueueTest : public ::testing::Test {
protected:
    TaskQueueTest() { queue.resetPendingUploads(keys); }

    std::int64_t now() const { return clock.nowMs(); }

    ProbeTask *make(const std::string &name, std::int32_t kind, std::int32_t priority, std::int64_t due = 0,
                    std::int32_t key = -1)
    {
        return createTask<ProbeTask>(pool, journal, name, kind, priority, due, key);
    }
    // A queued image upload, counted as the producers count it.
    ProbeTask *upload(const std::string &name, std::int32_t key, std::int32_t priority = 1, std::int64_t due = 0,
                      std::int32_t kind = task_kind::UploadXImage)
    {
        ProbeTask *task = make(name, kind, priority, due, key);
        auto held = queue.lock();
        queue.enqueue(held, task);
        queue.countUpload(held, key);
        return task;
    }
    ProbeRegionTask *region(const std::string &name, const QRect &rect)
    {
        auto *task = createTask<ProbeRegionTask>(pool, journal, name, rect);
        queue.post(task);
        return task;
    }
    // Takes the next task, runs it unless skipped, and gives it back; returns its name, "" at a stop.
    std::string dispatch()
    {
        TCVCommTask *task = queue.takeNext(run);
        if (!task)
            return {};
        const std::string name = task->objectName().toStdString();
        runTask(*task);
        destroyTask(pool, task);
        return name;
    }
    std::vector<std::string> drain()
    {
        std::vector<std::string> names;
        for (std::string name = dispatch(); !name.empty(); name = dispatch())
            names.push_back(name);
        return names;
    }

    Journal journal; // outlives the queue, whose end may still end tasks
    testsupport::ManualClock clock;
    TaskPool pool;
    TaskQueue queue{pool, clock};
    RunContext run;
};

TEST_F(TaskQueueTest, OrdersByRemainingTimeThenPriorityThenArrival)
{
    struct Case {
        const char *what;
        std::vector<std::tuple<const char *, std::int32_t, std::int64_t>> tasks; // name, priority, due from now
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"higher priority first among due tasks", {{"p1", 1, 0}, {"p3", 3, 0}}, {"p3", "p1"}},
        {"equal priorities in arrival order", {{"a", 1, 0}, {"b", 1, 0}, {"c", 1, 0}}, {"a", "b", "c"}},
        {"a past due time counts as due now",
         {{"now1", 1, 0}, {"late1", 1, -500}, {"now3", 3, 0}, {"late2", 2, -900}},
         {"now3", "late2", "now1", "late1"}},
        {"by remaining time before priority",
         {{"in200", 3, 200}, {"in100", 1, 100}, {"due", 0, 0}, {"in100p2", 2, 100}},
         {"due", "in100p2", "in100", "in200"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &[name, priority, offset] : c.tasks)
            queue.post(make(name, generic, priority, offset == 0 ? 0 : now() + offset));
        clock.advance(1000); // everything is due: taking never waits
        EXPECT_EQ(drain(), std::vector<std::string>({c.order.begin(), c.order.end()}));
        queue.flags().store(0);
    }
}

TEST_F(TaskQueueTest, AnEarlierTaskWakesTheWaitingThreadEarly)
{
    queue.post(make("in200", generic, 1, now() + 200));
    auto taken = std::async(std::launch::async, [&] { return dispatch(); });
    ASSERT_TRUE(clock.waitForWaits(1));
    queue.post(make("in100", generic, 1, now() + 100));
    ASSERT_TRUE(clock.waitForWaits(2));
    EXPECT_EQ(clock.waits(), std::vector<std::int64_t>({200, 100}));
    clock.advance(100);
    EXPECT_EQ(taken.get(), "in100");
    EXPECT_EQ(journal.runs, std::vector<std::string>{"in100"});
}

TEST_F(TaskQueueTest, ASkippedFrontTaskIsTakenAtOnceAndNotExecuted)
{
    ProbeTask *later = make("later", task_kind::UploadXImage, 1, now() + 5000, 2);
    later->skipped = true;
    queue.post(later);
    EXPECT_EQ(dispatch(), "later");
    EXPECT_TRUE(journal.runs.empty());
    EXPECT_TRUE(clock.waits().empty());
    EXPECT_EQ(journal.ended, std::vector<std::string>{"later"});
}

TEST_F(TaskQueueTest, NothingLeftStopsTheRun)
{
    EXPECT_EQ(queue.takeNext(run), nullptr);
    EXPECT_TRUE(queue.flags().load() & unit_flag::Stop);
}

TEST_F(TaskQueueTest, ReadyTasksJoinTheQueueAtTheNextTurn)
{
    queue.post(make("queued", generic, 1));
    run.ready.push_back(make("ready", generic, 3));
    EXPECT_EQ(drain(), std::vector<std::string>({"ready", "queued"}));
    EXPECT_TRUE(run.ready.empty());
}

TEST_F(TaskQueueTest, StopAndPurgeRequestsWakeTheWaitingThread)
{
    queue.post(make("poll", generic, 3, now() + 50));
    upload("image", 1, 1, now() + 100);
    auto taken = std::async(std::launch::async, [&] { return dispatch(); });
    ASSERT_TRUE(clock.waitForWaits(1));
    queue.requestPurge(purge_key_images);
    ASSERT_TRUE(clock.waitForWaits(2)); // served the purge, then went back to waiting for "poll"
    EXPECT_EQ(journal.ended, std::vector<std::string>{"image"});
    EXPECT_FALSE(queue.flags().load() & unit_flag::Purge);
    queue.requestStop();
    EXPECT_EQ(taken.get(), "");
    EXPECT_TRUE(journal.runs.empty());
}

TEST_F(TaskQueueTest, APurgeRequestReturnsOnceTheThreadServedIt)
{
    queue.post(make("setting", generic, 3, now() + 50));
    upload("image", 2, 1, now() + 100);
    auto taken = std::async(std::launch::async, [&] { return dispatch(); });
    ASSERT_TRUE(clock.waitForWaits(1));
    queue.purgeAndWait(2);
    EXPECT_EQ(journal.ended, std::vector<std::string>{"image"});
    EXPECT_EQ(queue.pendingUploads(2), 0);
    clock.advance(50);
    EXPECT_EQ(taken.get(), "setting");

    // A thread that stops instead releases the waiter too.
    upload("late", 2, 1, now() + 100);
    auto stopped = std::async(std::launch::async, [&] { queue.purgeAndWait(2); });
    queue.requestStop();
    stopped.get();
}

struct Upload {
    std::int32_t key;
    std::int32_t priority = 1;
    std::int64_t due = 0; // from now; 0 = at once
};

struct ThinCase {
    const char *what;
    std::int32_t limit;
    std::vector<Upload> uploads; // queued in this order; the first is the front
    std::string skipped;         // one mark per upload once the first is taken: '.' kept, 'x' skipped
};

class Thinning : public TaskQueueTest, public ::testing::WithParamInterface<ThinCase> {};

TEST_P(Thinning, KeepsAtMostTheLimitOfDueUploadsPerKey)
{
    const ThinCase &c = GetParam();
    run.uploadLimit = c.limit;
    std::vector<ProbeTask *> tasks;
    for (const Upload &u : c.uploads)
        tasks.push_back(upload("u" + std::to_string(tasks.size()), u.key, u.priority, u.due ? now() + u.due : 0));
    ASSERT_EQ(dispatch(), "u0");
    std::string marks = ".";
    for (std::size_t i = 1; i < tasks.size(); ++i)
        marks += tasks[i]->skipped ? 'x' : '.';
    EXPECT_EQ(marks, c.skipped);
}

const Upload k{3};
INSTANTIATE_TEST_SUITE_P(
    TaskQueue, Thinning,
    ::testing::Values(
        ThinCase{"three due uploads above a limit of 2: the middle goes", 2, {k, k, k}, ".x."},
        ThinCase{"five with limit 2: first and last stay", 2, {k, k, k, k, k}, ".xxx."},
        ThinCase{"limit 0 keeps only the first", 0, {k, k, k, k}, ".xxx"},
        ThinCase{"at the limit nothing goes", 2, {k, k}, ".."},
        ThinCase{"other keys are left alone", 2, {k, {4}, k, {4}, k, {4}}, "..x..."},
        ThinCase{"a not yet due upload ends the backlog", 1, {k, k, k, {3, 1, 500}, {3, 1, 600}}, ".xx.."},
        ThinCase{"urgent uploads are never thinned", 0, {{3, 2}, {3, 2}, {3, 2}}, "..."},
        ThinCase{"nine with limit 2 keep the first and the last", 2, {k, k, k, k, k, k, k, k, k}, ".xxxxxxx."}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST_F(TaskQueueTest, ThinningWaitsWhileTheFirstMatchIsNotDue)
{
    run.uploadLimit = 0;
    ProbeTask *tasks[] = {upload("a", 3, 1, now() + 500), upload("b", 3, 1, now() + 600)};
    auto thin = [&] {
        auto held = queue.lock();
        queue.thinUploads(held, run, keyUploadAny, 3);
    };
    thin();
    EXPECT_FALSE(tasks[0]->skipped || tasks[1]->skipped);
    clock.advance(600);
    thin();
    EXPECT_FALSE(tasks[0]->skipped);
    EXPECT_TRUE(tasks[1]->skipped);
}

TEST_F(TaskQueueTest, FullDisplayUploadsThinByTheirOwnCounter)
{
    run.uploadLimit = 1;
    run.dueUploadMatch = fullUploadDue;
    run.uploadMatch = fullUploadAny;
    std::vector<ProbeTask *> tasks;
    for (int i = 0; i < 3; ++i)
        tasks.push_back(upload("f" + std::to_string(i), keys, 1, 0, task_kind::UploadFullImage));
    upload("key", 0);
    ASSERT_EQ(dispatch(), "f0");
    EXPECT_TRUE(tasks[1]->skipped);
    EXPECT_TRUE(tasks[2]->skipped);
}

TEST_F(TaskQueueTest, ARegionCoveredByALaterOneIsSkipped)
{
    struct Case {
        const char *what;
        std::int32_t limit;
        std::vector<QRect> regions;
        std::string skipped; // marks of every region after the front was taken
    };
    const Case cases[] = {
        {"covered by the next", 1, {{0, 0, 10, 10}, {0, 0, 20, 20}}, "x."},
        {"not above the backlog", 2, {{0, 0, 10, 10}, {0, 0, 20, 20}}, ".."},
        {"a chain of covers", 1, {{5, 5, 5, 5}, {0, 0, 20, 20}, {100, 100, 5, 5}, {0, 0, 40, 40}}, "xx.."},
        {"a partial overlap in between stops the walk", 1, {{0, 0, 10, 10}, {5, 5, 10, 10}, {0, 0, 30, 30}}, "..."},
        {"disjoint regions in between are passed", 1, {{0, 0, 10, 10}, {50, 0, 10, 10}, {0, 0, 30, 30}}, "x.."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        run.uploadLimit = c.limit;
        std::vector<ProbeRegionTask *> tasks;
        for (const QRect &rect : c.regions)
            tasks.push_back(region("r" + std::to_string(tasks.size()), rect));
        journal.runs.clear();
        std::string marks;
        TCVCommTask *front = queue.takeNext(run);
        for (ProbeRegionTask *task : tasks)
            marks += task->skipped ? 'x' : '.';
        EXPECT_EQ(marks, c.skipped);
        EXPECT_EQ(runTask(*front).has_value(), c.skipped.front() == '.');
        destroyTask(pool, front);
        drain();
        queue.flags().store(0);
    }
}

TEST_F(TaskQueueTest, PurgesRemoveImageUploadsAndResetTheirCounters)
{
    struct Case {
        std::int32_t key;
        std::vector<std::string> ended;
        std::vector<std::int64_t> counters; // keys 1, 2 and the full display afterwards
    };
    const Case cases[] = {
        {purge_all_images, {"ready1", "key2", "key1", "full", "region"}, {0, 0, 0}},
        {purge_key_images, {"ready1", "key2", "key1", "region"}, {0, 0, 1}},
        {1, {"ready1", "key1"}, {0, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        journal = {};
        queue.resetPendingUploads(keys);
        run.ready.push_back(make("ready1", task_kind::UploadXImage, 1, 0, 1));
        upload("key1", 1);
        upload("key2", 2, 3);
        upload("full", keys, 1, 0, task_kind::UploadFullImage);
        region("region", {0, 0, 5, 5});
        queue.post(make("colour", task_kind::SetRGB, 1, 0, 1));
        {
            auto held = queue.lock();
            queue.countUpload(held, 1); // the ready one
            queue.purgeTasks(held, run, c.key);
        }
        EXPECT_EQ(journal.ended, c.ended);
        EXPECT_EQ((std::vector<std::int64_t>{queue.pendingUploads(1), queue.pendingUploads(2), queue.pendingUploads(keys)}),
                  c.counters);
        queue.releaseAll(run);
    }
}

TEST_F(TaskQueueTest, TheEndOfARunReleasesAllButTheRunsOwnTasks)
{
    ProbeTask *own[] = {make("open", task_kind::Open, 1), make("ping", task_kind::Ping, 3),
                        make("poll", task_kind::ReadKeys, 3), make("dog", task_kind::SleepDog, 3)};
    run.keepAliveTask = own[1];
    run.pollingTask = own[2];
    run.sleepDogTask = own[3];
    for (ProbeTask *task : own)
        queue.post(task);
    upload("image", 1);
    // A ping a caller queued is not the run's keep-alive task: it goes with the rest.
    queue.post(make("caller ping", task_kind::Ping, 3));
    run.ready.push_back(make("backlight", task_kind::SetBacklight, 1));
    queue.releaseAll(run);
    EXPECT_EQ(journal.ended, std::vector<std::string>({"backlight", "caller ping", "image"}));
    EXPECT_EQ(queue.takeNext(run), nullptr);
    for (ProbeTask *task : own)
        destroyTask(pool, task);
}

TEST_F(TaskQueueTest, UploadCountersNeverGoBelowZero)
{
    upload("a", 1);
    queue.uploadDone(1);
    queue.uploadDone(1);
    EXPECT_EQ(queue.pendingUploads(1), 0);
    queue.uploadDone(keys + 5); // outside the table: ignored
    EXPECT_EQ(queue.pendingUploads(keys + 5), 0);
}

} // namespace
