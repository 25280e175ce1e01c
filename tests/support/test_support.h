#pragma once
// Small helpers the test programs share.

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QFuture>

namespace testsupport {

// A fresh folder below the system temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path &p) const { return m_path / p; }

private:
    std::filesystem::path m_path;
};

// A fresh folder on another file system than the system temporary folder, made in the first of
// a few usual places whose file system id differs; path() is empty when there is none. Removed
// with everything in it on destruction.
class OtherFileSystemDir {
public:
    OtherFileSystemDir();
    ~OtherFileSystemDir();
    OtherFileSystemDir(const OtherFileSystemDir &) = delete;
    OtherFileSystemDir &operator=(const OtherFileSystemDir &) = delete;

    const std::filesystem::path &path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Writes bytes to a file, creating its parent folders.
void write_file(const std::filesystem::path &path, std::string_view bytes);
// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path &path);

// Runs python3 with the script text and arguments; returns its exit code and standard output.
struct ProcessResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};
ProcessResult run_python(const std::string &script, const std::vector<std::string> &args = {});

// Runs the calling thread's event loop until done() holds or the limit passes; done()'s last
// answer. Only for conditions that are expected to come true: to show that something does not
// happen, drain_events() and then look.
bool wait_until(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(20));

// Runs the calling thread's posted events and waits for the global thread pool, again and again,
// until a round finds neither: every queued call, deferred deletion and pool job started so far,
// and whatever they queued in turn, has run. Timers that have not yet fired are left alone.
void drain_events();

// What the finished future threw, "cancelled", or "" when it delivered.
template <typename T>
std::string failure_of(QFuture<T> future)
{
    try {
        future.waitForFinished();
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
    return future.isCanceled() ? "cancelled" : "";
}

} // namespace testsupport
