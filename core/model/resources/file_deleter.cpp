#include "core/model/resources/file_deleter.h"

#include <chrono>
#include <system_error>

#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace fs = std::filesystem;

namespace tcv::resources {
namespace {

constexpr std::chrono::milliseconds quiet_period{50};

class TimerQuietPeriod : public QuietPeriod {
public:
    TimerQuietPeriod() : m_timer(new QTimer(this))
    {
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &QuietPeriod::ended);
    }
    void restart() override { m_timer->start(quiet_period); }
    void stop() override { m_timer->stop(); }
    bool isActive() const override { return m_timer->isActive(); }

private:
    QTimer *m_timer;
};

} // namespace

void remove_paths(const std::vector<fs::path> &paths, std::stop_token stop)
{
    for (const fs::path &path : paths) {
        if (stop.stop_requested())
            return;
        std::error_code ec;
        // remove_all does not follow links, neither the path itself nor any below it.
        if (fs::is_directory(fs::status(path, ec)))
            fs::remove_all(path, ec);
        else
            fs::remove(path, ec);
    }
}

FileDeleter::FileDeleter(QObject *parent, QuietPeriod *quiet)
    : QObject(parent), m_quiet(quiet ? quiet : new TimerQuietPeriod)
{
    m_quiet->setParent(this);
    connect(m_quiet, &QuietPeriod::ended, this, &FileDeleter::removeAll);
}

FileDeleter::~FileDeleter()
{
    if (on_own_thread()) {
        cancel();
        return;
    }
    // A timer can only be stopped on its own thread; let that thread dispose of it. Its connection
    // to this object goes away with this object.
    request_stop();
    if (m_quiet->isActive()) {
        m_quiet->setParent(nullptr);
        m_quiet->deleteLater();
    }
}

bool FileDeleter::on_own_thread() const
{
    return QThread::currentThread() == thread();
}

void FileDeleter::schedule(const fs::path &path)
{
    if (!on_own_thread()) {
        QMetaObject::invokeMethod(this, [this, path] { schedule(path); }, Qt::QueuedConnection);
        return;
    }
    m_pending.push_back(path);
    m_quiet->restart();
}

void FileDeleter::removeAll()
{
    std::vector<fs::path> batch = std::exchange(m_pending, {});
    if (batch.empty())
        return;
    (void)QtConcurrent::run(QThreadPool::globalInstance(), remove_paths, std::move(batch),
                            current_token());
}

void FileDeleter::cancel()
{
    request_stop();
    if (!on_own_thread()) {
        // The timer and the queue belong to the own thread, and a schedule queued before this
        // call must be dropped too. A batch started there meanwhile gets the stopped token.
        QMetaObject::invokeMethod(this, [this] { drop_pending(); }, Qt::QueuedConnection);
        return;
    }
    drop_pending();
}

void FileDeleter::drop_pending()
{
    m_quiet->stop();
    m_pending.clear();
    std::lock_guard lock(m_stop_mutex);
    m_stop = std::stop_source();
}

std::stop_token FileDeleter::current_token()
{
    std::lock_guard lock(m_stop_mutex);
    return m_stop.get_token();
}

void FileDeleter::request_stop()
{
    std::lock_guard lock(m_stop_mutex);
    m_stop.request_stop();
}

} // namespace tcv::resources
