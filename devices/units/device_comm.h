#pragma once
// The communication unit of one connected device: a thread that owns the device's protocol object
// and runs every exchange with the device in the order of its task queue. It opens and pre-heats
// the device, announces it, polls its controls, keeps it alive, puts it to sleep and wakes it, and
// closes it. Setters on any thread queue tasks; everything the application learns leaves the unit
// as one of its signals.

#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QThread>
#include <nlohmann/json.hpp>

#include "devices/hw/ctrl_state.h"
#include "devices/hw/device.h"
#include "devices/hw/image_job.h"
#include "devices/protocols/hw_error.h"
#include "devices/units/task_pool.h"
#include "devices/units/task_queue.h"
#include "devices/units/unit_clock.h"
#include "devices/units/unit_task.h"

class TCVHWCommImp;
class TCVCommTask;
class TCVCommControllerPollingTask;

namespace tcv::hw {
class UnitScreensaver;
}

namespace tcv::units::unit_flag {
inline constexpr std::uint32_t ScreensaverInstalled = 1u << 8;
inline constexpr std::uint32_t StartPending = 1u << 15;
} // namespace tcv::units::unit_flag

class TCVDeviceComm : public QThread {
    Q_OBJECT

public:
    // The display target that addresses the whole screen.
    static constexpr std::uint16_t full_screen_target = 510;
    // The input cadence of an awake unit.
    static constexpr std::int64_t poll_interval_ms = 50;

    // Takes ownership of protocol. The clock times every due task and sleep decision.
    TCVDeviceComm(std::string unitKey, TCVHWCommImp *protocol,
                  tcv::units::UnitClock &clock = tcv::units::SteadyUnitClock::instance());
    ~TCVDeviceComm() override;

    // Starts a run when the unit is stopped; false when it is running or starting.
    bool startUnit();
    // Asks a running unit to finish its current task and end the run; does not wait.
    void stopUnit();
    // Waits until the current run, if any, has ended.
    bool waitForEnd(unsigned long ms = ULONG_MAX);

    const std::string &unitKey() const noexcept { return m_unitKey; }
    TCVHWCommImp &protocol() noexcept { return *m_protocol; }
    // Open and announced.
    bool isUnitOpen() const noexcept { return m_open.load() == 1; }
    // Asleep, or a logo or firmware upload is pending.
    bool isDisplaySuspended() const noexcept;
    std::string firmwareVersion() const;
    std::string serialNumber() const;
    std::int32_t keyCount() const noexcept { return m_keyCount.load(); }
    std::int64_t pendingUploads(std::int32_t slot) const { return m_queue.pendingUploads(slot); }
    tcv::units::TaskQueue &queue() noexcept { return m_queue; }

    // Command setters: each queues one task when the unit is running, announced and open.
    void setBSMode(bool on);
    void restoreBrightness();
    void setBrightness(int level);
    void setLEDColor(int led, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    void setDialTickPattern(int pattern);
    void setDialHapticPattern(int pattern);
    void setTriggerLevel(int trigger, int level);
    void setKeyColor(int key, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    void setFillerColor(std::uint16_t target, std::uint8_t r, std::uint8_t g, std::uint8_t b, int priority);
    void uploadImageAt(const QPoint &position, const QImage &image);
    void uploadKeyImages(const std::vector<tcv::hw::image_job_t> &jobs);
    void uploadFullImage(std::uint16_t target, const tcv::hw::image_job_t &job, int priority);
    void uploadLogo(const QByteArray &logo);
    void updateFirmware(const std::string &path);
    void uploadContext(const std::string &name, const nlohmann::json &data);
    void keepAlive();
    void claimKeys(const std::set<int> &keys);
    void claimKeys(int count);

    // The full-screen image shown at start and after a screensaver, scaled to the screen; no guards.
    void setFullImage(const QImage &image);
    void showFullImage();
    // Reports a controller state as if the device had sent it; wakes a sleeping unit instead.
    void injectEvent(const tcv::hw::ctrlState_t &state);

    // Sleep: 0 sleeps at the next poll; otherwise the delay after the last activity.
    void setSleepDelay(std::int64_t ms);
    void queueSleepDelay(std::int32_t seconds);
    // Installs a screensaver (owned from now on) or removes it with null.
    void setScreensaver(tcv::hw::UnitScreensaver *saver);

signals:
    void deviceStatusChanged(const tcv::hw::device &deviceId, bool deviceConnected);
    void reportDiagnosis(const tcv::hw::device &deviceId, int err);
    void reportEvent(const tcv::hw::device &deviceId, const tcv::hw::ctrlState_t &state);
    void reportCommand(const tcv::hw::device &deviceId, const QByteArray &command);
    void reportCommandContext(const tcv::hw::device &deviceId, const QString &context);
    void reportConnectEvent(const tcv::hw::device &deviceId, const tcv::hw::device &interestDeviceId,
                            bool connected);

protected:
    void run() override;

private:
    // One run of the thread: the queue's run context plus what the run itself keeps.
    struct Run : tcv::units::RunContext {
        TCVCommTask *openTask = nullptr;
        tcv::hw::error_t lastError = tcv::hw::ERR_NOT_OPEN;
    };

    // Setter guards.
    bool acceptsCommands() const;
    bool acceptsImages() const;
    // Builds a task in the unit's pool.
    template <class Task, class... Args>
    Task *make(Args &&...args);
    void post(TCVCommTask *task);
    void emitEvent(const tcv::hw::device &record, const tcv::hw::ctrlState_t &state);

    // The run, step by step.
    bool startRun(Run &run);
    void loop(Run &run);
    void handle(Run &run, TCVCommTask *task, tcv::hw::error_t result);
    void opened(Run &run);
    void preheat(Run &run);
    void polled(Run &run, tcv::hw::error_t result);
    void fallAsleep(Run &run, std::int64_t t);
    void watched(Run &run, tcv::hw::error_t result);
    void wake(Run &run, std::int64_t t);
    void terminate(Run &run);

    // Screensaver frames up to the watch time; each counted as a pending full-screen upload.
    void queueFrames(Run &run, std::int64_t watchTime);
    void queueFullUpload(Run &run, const tcv::hw::image_job_t &job, int priority, std::int64_t due);
    void chooseUploadMatch(Run &run, bool fullScreen);
    void stopWith(Run &run, tcv::hw::error_t code);
    void release(TCVCommTask *task);
    void logStep(const std::string &step, const std::string &message);
    void logLifecycle(const char *what);
    std::string tag() const;

    const std::string m_unitKey;
    std::unique_ptr<TCVHWCommImp> m_protocol;
    std::unique_ptr<tcv::units::TaskPool> m_pool;
    mutable tcv::units::TaskQueue m_queue; // its flag word is read by const queries
    std::atomic<std::int32_t> m_keyCount{0};
    std::atomic<std::int64_t> m_open{0};
    mutable std::mutex m_factsMutex; // firmware version and serial number, read from other threads
    std::string m_firmwareVersion;
    std::string m_serialNumber;

    // Guarded by the queue lock.
    std::int64_t m_sleepTimerStart = 0;
    std::int64_t m_softwareSleepDelay = -1;
    std::int64_t m_sleepDelay = -1;
    bool m_wakeRequest = false;
    bool m_sleepNowRequest = false;
    std::unique_ptr<tcv::hw::UnitScreensaver> m_screensaver;
    // Held while the unit thread drives the screensaver and while it is replaced, so that a saver
    // is never deleted under a running frame.
    std::mutex m_saverMutex;
    QImage m_fullImage;

    // Unit thread only.
    std::int64_t m_nextFrameTime = INT64_MAX;
    std::atomic<std::uint64_t> m_screensaverGeneration{0};
    // Counts finished runs. Released at the end of a run and acquired after joining the thread,
    // so that race checkers, which cannot see inside Qt's join, know what the run wrote.
    std::atomic<std::uint64_t> m_runsEnded{0};
};

template <class Task, class... Args>
Task *TCVDeviceComm::make(Args &&...args)
{
    return tcv::units::createTask<Task>(*m_pool, m_protocol.get(), std::forward<Args>(args)...);
}
