#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <QThreadPool>

#include <sys/statfs.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

namespace testsupport {

namespace {

std::filesystem::path unique_child(const std::filesystem::path &parent)
{
    std::random_device rd;
    return parent / ("tactiva-test-" + std::to_string(rd()) + std::to_string(rd()));
}

// A new folder of a fresh name below the parent, or nothing when it could not be made.
std::optional<std::filesystem::path> make_unique_child(const std::filesystem::path &parent)
{
    auto candidate = unique_child(parent);
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec))
        return candidate;
    return std::nullopt;
}

// The id `stat -f` shows: the same for every folder of one file system.
std::optional<fsid_t> file_system_id(const std::filesystem::path &path)
{
    struct statfs info {};
    if (::statfs(path.c_str(), &info) != 0)
        return std::nullopt;
    return info.f_fsid;
}

bool same_id(const fsid_t &a, const fsid_t &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TempDir::TempDir()
{
    for (;;) {
        if (auto made = make_unique_child(std::filesystem::temp_directory_path())) {
            m_path = *made;
            return;
        }
    }
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

OtherFileSystemDir::OtherFileSystemDir()
{
    const auto here = file_system_id(std::filesystem::temp_directory_path());
    const std::filesystem::path home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const std::filesystem::path runtime = "/run/user/" + std::to_string(::getuid());
    for (const std::filesystem::path &base : {std::filesystem::path("/dev/shm"), runtime,
                                             std::filesystem::path("/var/tmp"), home}) {
        const auto there = base.empty() ? std::nullopt : file_system_id(base);
        if (!here || !there || same_id(*here, *there))
            continue;
        if (auto made = make_unique_child(base)) {
            m_path = *made;
            return;
        }
    }
}

OtherFileSystemDir::~OtherFileSystemDir()
{
    std::error_code ec;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ec);
}

void write_file(const std::filesystem::path &path, std::string_view bytes)
{
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

ProcessResult run_python(const std::string &script, const std::vector<std::string> &args)
{
    QStringList arguments{QStringLiteral("-c"), QString::fromStdString(script)};
    for (const auto &a : args)
        arguments << QString::fromStdString(a);
    // The system's interpreter is the one the set-up script installs the test modules for; a
    // python3 earlier on PATH (a version manager's shim) may lack them.
    const QString system_python = QStringLiteral("/usr/bin/python3");
    QProcess process;
    process.start(QFileInfo::exists(system_python) ? system_python : QStringLiteral("python3"), arguments);
    ProcessResult result;
    if (!process.waitForFinished(60000))
        return result;
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

bool wait_until(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

namespace {

// Counts the events the calling thread's objects receive, timers aside (a repeating timer would
// otherwise keep every round busy).
class EventCounter : public QObject {
public:
    EventCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~EventCounter() override { QCoreApplication::instance()->removeEventFilter(this); }

    int seen = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Timer)
            ++seen;
        return false;
    }
};

} // namespace

void drain_events()
{
    EventCounter counter;
    // A source that posts without end (an animation) would keep every round busy.
    for (int round = 0; round < 10000; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        counter.seen = 0;
        bool marker_ran = false;
        // Events posted before the marker run before it.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { marker_ran = true; }, Qt::QueuedConnection);
        while (!marker_ran)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (counter.seen <= 1 && QThreadPool::globalInstance()->activeThreadCount() == 0)
            return;
    }
    ADD_FAILURE() << "events kept coming: the event loop never drained";
}

} // namespace testsupport
