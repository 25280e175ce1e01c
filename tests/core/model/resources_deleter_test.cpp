// Deferred deletion: batches after a quiet period, links removed as links, cancellation.
#include "core/model/resources/file_deleter.h"

#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "resources_support.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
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

    ASSERT_TRUE(restest::wait_until([&] {
        return !fs::exists(store / "big") && !fs::exists(store / "single.txt")
            && !fs::exists(store / "with_link") && !fs::is_symlink(store / "folder_link");
    }));
    EXPECT_EQ(testsupport::read_file(outside / "keep.txt"), "keep");
}

TEST(ResourcesDeleter, EveryScheduleRestartsTheQuietPeriod)
{
    // A run whose event loop was held up past the restarted period proves nothing; try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        testsupport::TempDir tmp;
        testsupport::write_file(tmp / "first", "x");
        testsupport::write_file(tmp / "second", "x");

        FileDeleter deleter;
        deleter.schedule(tmp / "first");
        std::this_thread::sleep_for(45ms); // no events: the timer cannot fire meanwhile
        deleter.schedule(tmp / "second");
        const auto restarted = std::chrono::steady_clock::now();
        restest::wait_until([&] { return std::chrono::steady_clock::now() - restarted > 15ms; });
        const bool in_time = std::chrono::steady_clock::now() - restarted < 45ms;
        QThreadPool::globalInstance()->waitForDone();
        if (!in_time)
            continue;
        // Without the restart the first path would have gone 5 ms into the loop above.
        EXPECT_TRUE(fs::exists(tmp / "first"));
        EXPECT_TRUE(restest::wait_until(
            [&] { return !fs::exists(tmp / "first") && !fs::exists(tmp / "second"); }));
        return;
    }
    GTEST_SKIP() << "the event loop was never on time";
}

TEST(ResourcesDeleter, DestroyedOrCancelledDeleterDropsPendingPaths)
{
    testsupport::TempDir tmp;
    testsupport::write_file(tmp / "destroyed", "x");
    testsupport::write_file(tmp / "cancelled", "x");
    testsupport::write_file(tmp / "after_cancel", "x");

    auto doomed = std::make_unique<FileDeleter>();
    doomed->schedule(tmp / "destroyed");
    std::this_thread::sleep_for(20ms);
    doomed.reset();

    FileDeleter deleter;
    deleter.schedule(tmp / "cancelled");
    deleter.cancel();
    deleter.schedule(tmp / "after_cancel"); // a new stop source: not affected by the cancel

    ASSERT_TRUE(restest::wait_until([&] { return !fs::exists(tmp / "after_cancel"); }));
    restest::settle();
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
    EXPECT_TRUE(restest::wait_until([&] { return !fs::exists(tmp / "a"); }));
}
