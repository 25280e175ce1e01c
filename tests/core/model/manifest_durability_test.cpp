// A manifest rewritten again and again reads back whole, as the readers read it, after the writer
// is killed at any point, and when several threads write it at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "core/model/dom/manifest_files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Write number n: its padding length follows from n, so a torn or mixed file shows.
json version(long n)
{
    const long k = n < 0 ? -n : n;
    return {{"n", n}, {"pad", std::string(std::size_t(200 + (k % 7) * 9000), char('a' + k % 26))}};
}

// The number of the whole version the file holds, read as the readers read it; fails the test
// when it holds none.
long whole_version(const fs::path &file)
{
    json value;
    try {
        value = tcv::dom::read_json_file(file);
    } catch (const std::exception &e) {
        ADD_FAILURE() << "unreadable: " << e.what();
        return -2;
    }
    const long n = value.value("n", -2L);
    EXPECT_EQ(value, version(n));
    return n;
}

// Reads the completion marks the writer sent; the count of writes it finished. Blocks for `wanted`
// marks, then takes whatever else is already there.
long read_marks(int fd, long wanted)
{
    long count = 0;
    char buffer[256];
    while (count < wanted) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        count += got;
    }
    return count;
}

// Rewrites the file forever from version `first` on, sending one byte after each completed write.
[[noreturn]] void rewrite_forever(const fs::path &file, long first, int marks)
{
    try {
        for (long n = first;; ++n) {
            tcv::dom::write_json_file(version(n), file, 0);
            const char mark = 1;
            if (::write(marks, &mark, 1) != 1)
                ::_exit(3);
        }
    } catch (...) {
        ::_exit(2);
    }
}

TEST(ManifestDurability, KilledWriterLeavesTheOldOrTheNewVersionWhole)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "manifest.json";
    tcv::dom::write_json_file(version(-1), file, 0);
    long current = -1;
    std::mt19937 random(std::random_device{}());

    for (int round = 0; round < 150; ++round) {
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        const long first = (round + 1) * 1000L;
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            ::close(pipe_fds[0]);
            rewrite_forever(file, first, pipe_fds[1]);
        }
        ::close(pipe_fds[1]);

        // Kill after 0 to 3 finished writes; where the write under way has got to by then varies
        // from round to round with the scheduling of the two processes.
        long done = read_marks(pipe_fds[0], std::uniform_int_distribution<long>(0, 3)(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped by itself: " << status;
        done += read_marks(pipe_fds[0], 1L << 40); // the rest, up to the closed end
        ::close(pipe_fds[0]);

        // The last finished version, or the one under way when it was already renamed in place.
        const long last_done = done == 0 ? current : first + done - 1;
        const long found = whole_version(file);
        ASSERT_TRUE(found == last_done || found == first + done)
            << "round " << round << ": found " << found << " after " << done << " writes from " << first;
        current = found;
    }
}

TEST(ManifestDurability, ConcurrentWritersNeverTearTheFile)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "manifest.json";
    tcv::dom::write_json_file(version(0), file, 0);

    constexpr int writers = 4;
    constexpr int rounds = 40;
    std::atomic<int> running{writers};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int w = 1; w <= writers; ++w)
        threads.emplace_back([&, w] {
            for (int i = 0; i < rounds; ++i) {
                try {
                    tcv::dom::write_json_file(version(w * 100 + i), file, i % 2 ? 2 : 0);
                } catch (const std::exception &) {
                    ++failures;
                }
            }
            --running;
        });
    // Read while they write: every read finds one whole version.
    int reads = 0;
    while (running > 0 || reads == 0) {
        whole_version(file);
        ++reads;
    }
    for (auto &t : threads)
        t.join();

    EXPECT_EQ(failures, 0);
    const long last = whole_version(file);
    EXPECT_TRUE(last % 100 == rounds - 1 && last / 100 >= 1 && last / 100 <= writers) << last;
    // Each writer had temporary files of its own, and none is left.
    std::vector<fs::path> names;
    for (const auto &entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<fs::path>{"manifest.json"});
}

} // namespace
