// Deferred deletion: batches after a quiet period, links removed as links, cancellation.
#include "core/model/resources/file_deleter.h"

#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace fs = std::filesystem;
using tcv::resources::FileDeleter;

TEST(ResourcesDeleter, BatchRemovesPathsAndLinksWithoutFollowingThem)
{
    testsupport::TempDir tmp;
    const fs::path store = tmp / "store";
    const fs::path outside = tmp / "outside";
    testsupport::write_file(outside / "keep.txt", "keep");
    testsupport::write_file(store / "big" / "a" / "b" / "c.bin", "x");
    testsupport::write_file(store / "single.txt", "x");
    fs::create_directories(store / "with_link");
    fs::create_directory_symlink(outside, store / "with_link" / "to_outside");
    fs::create_directory_symlink(outside, store / "folder_link");

    FileDeleter deleter;
    deleter.schedule(store / "big");
    deleter.schedule(store / "missing");        // ignored, does not stop the batch
    deleter.schedule(store / "single.txt");
    deleter.schedule(store / "single.txt");     // second attempt fails quietly
    deleter.schedule(store / "with_link");
    deleter.schedule(store / "folder_link");

    ASSERT_TRUE(testsupport::wait_until([&] {
        return !fs::exists(store / "big") && !fs::exists(store / "single.txt")
            && !fs::exists(store / "with_link") && !fs::is_symlink(store / "folder_link");
    }));
    EXPECT_EQ(testsupport::read_file(outside / "keep.txt"), "keep");
}

// A quiet period the test ends itself.
class ManualQuietPeriod : public tcv::resources::QuietPeriod {
public:
    int restarts = 0;
    bool active = false;

    void restart() override
    {
        ++restarts;
        active = true;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    void end()
    {
        active = false;
        emit ended();
    }
};

TEST(ResourcesDeleter, EveryScheduleRestartsTheQuietPeriodAndNothingGoesBeforeItEnds)
{
    testsupport::TempDir tmp;
    testsupport::write_file(tmp / "first", "x");
    testsupport::write_file(tmp / "second", "x");
    auto *quiet = new ManualQuietPeriod;
    FileDeleter deleter(nullptr, quiet);

    deleter.schedule(tmp / "first");
    deleter.schedule(tmp / "second");
    EXPECT_EQ(quiet->restarts, 2);
    testsupport::drain_events();
    EXPECT_TRUE(fs::exists(tmp / "first"));
    EXPECT_TRUE(fs::exists(tmp / "second"));

    quiet->end();
    testsupport::drain_events();
    EXPECT_FALSE(fs::exists(tmp / "first"));
    EXPECT_FALSE(fs::exists(tmp / "second"));
}

TEST(ResourcesDeleter, DestroyedOrCancelledDeleterDropsPendingPaths)
{
    testsupport::TempDir tmp;
    testsupport::write_file(tmp / "destroyed", "x");
    testsupport::write_file(tmp / "cancelled", "x");
    testsupport::write_file(tmp / "after_cancel", "x");

    auto doomed = std::make_unique<FileDeleter>();
    doomed->schedule(tmp / "destroyed");
    doomed.reset();

    auto *quiet = new ManualQuietPeriod;
    FileDeleter deleter(nullptr, quiet);
    deleter.schedule(tmp / "cancelled");
    deleter.cancel();
    EXPECT_FALSE(quiet->isActive());
    deleter.schedule(tmp / "after_cancel"); // a new stop source: not affected by the cancel
    quiet->end();

    ASSERT_TRUE(testsupport::wait_until([&] { return !fs::exists(tmp / "after_cancel"); }));
    testsupport::drain_events();
    EXPECT_TRUE(fs::exists(tmp / "destroyed"));
    EXPECT_TRUE(fs::exists(tmp / "cancelled"));
}

TEST(ResourcesDeleter, StopRequestedEndsTheJobBeforeItsNextPath)
{
    testsupport::TempDir tmp;
    testsupport::write_file(tmp / "a", "x");
    std::stop_source stop;
    stop.request_stop();
    tcv::resources::remove_paths({tmp / "a"}, stop.get_token());
    EXPECT_TRUE(fs::exists(tmp / "a"));
}

TEST(ResourcesDeleter, ScheduleFromAnotherThreadRunsOnTheOwnersLoop)
{
    testsupport::TempDir tmp;
    testsupport::write_file(tmp / "a", "x");
    FileDeleter deleter;
    std::thread worker([&] { deleter.schedule(tmp / "a"); });
    worker.join();
    EXPECT_TRUE(testsupport::wait_until([&] { return !fs::exists(tmp / "a"); }));
}
