#pragma once
// Deletes files and folders of dropped resources in the background, batched after a short quiet
// period, so that removing a large folder never blocks the operation that dropped it.

#include <filesystem>
#include <mutex>
#include <stop_token>
#include <vector>

#include <QObject>

namespace tcv::resources {

// Removes each path in order until a stop is requested: a folder (links followed to decide) with
// everything below it, links met on the way removed as links; anything else as a single entry.
// Errors, missing paths included, are ignored path by path.
void remove_paths(const std::vector<std::filesystem::path> &paths, std::stop_token stop);

// The quiet period after the last schedule: a single-shot timer unless the owner hands in another
// (tests end it themselves instead of waiting for it).
class QuietPeriod : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts the period again from now.
    virtual void restart() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void ended();
};

class FileDeleter : public QObject {
    Q_OBJECT

public:
    // Takes the quiet period over; none gives the default timer.
    explicit FileDeleter(QObject *parent = nullptr, QuietPeriod *quiet = nullptr);
    ~FileDeleter() override;

    // Queues the path and restarts the quiet period. Safe from any thread: a call from another
    // thread is passed on to the deleter's own thread, whose event loop runs the timer.
    void schedule(const std::filesystem::path &path);

    // Drops the queued paths and makes running jobs end before their next path. Jobs started
    // later are not affected.
    void cancel();

public slots:
    // Hands the queued paths to one job on the global thread pool; nothing waits for it.
    void removeAll();

private:
    bool on_own_thread() const;
    std::stop_token current_token();
    void request_stop();
    // Stops the timer, empties the queue and starts a fresh stop source (own thread only).
    void drop_pending();

    QuietPeriod *m_quiet;
    std::vector<std::filesystem::path> m_pending;
    std::stop_source m_stop;
    // Guards m_stop only: destruction from another thread requests the stop from there.
    std::mutex m_stop_mutex;
};

} // namespace tcv::resources
