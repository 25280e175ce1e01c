// Sleep, screensaver and wake: the polling task decides when the unit falls asleep, the
// sleep-watch task when it wakes. Asleep, the display fades out or shows screensaver frames.

#include <algorithm>

#include "core/base/logging/logging.h"
#include "devices/protocols/color_tasks.h"
#include "devices/protocols/hw_comm_imp.h"
#include "devices/units/device_comm.h"
#include "devices/units/unit_command_tasks.h"
#include "devices/units/unit_image_tasks.h"
#include "devices/units/unit_screensaver.h"

namespace flag = tcv::units::unit_flag;
using tcv::hw::error_t;

namespace {

constexpr std::int64_t watch_interval_ms = 200;
constexpr std::int64_t fade_step_ms = 50;
constexpr std::int64_t shortest_frame_ms = 25;
constexpr std::int64_t never = INT64_MAX;
// A device that keeps sending input cannot hold the wake-up forever.
constexpr int drain_limit = 1024;

std::int64_t frame_delay(std::int64_t ms)
{
    return std::max(ms, shortest_frame_ms);
}

} // namespace

void TCVDeviceComm::setSleepDelay(std::int64_t ms)
{
    if (!acceptsCommands() || !m_protocol->sleepSupported)
        return;
    if (ms == 0) {
        {
            auto held = m_queue.lock();
            m_wakeRequest = false;
            m_sleepNowRequest = true;
        }
        m_queue.wakeOne();
        return;
    }
    if (m_protocol->hardwareSleepTimer && !(m_queue.flags().load() & flag::ScreensaverInstalled)) {
        {
            auto held = m_queue.lock();
            m_softwareSleepDelay = -1;
            m_sleepDelay = ms;
        }
        queueSleepDelay(ms < 0 ? 0 : static_cast<std::int32_t>(std::min<std::int64_t>(ms / 1000, INT32_MAX)));
        return;
    }
    {
        auto held = m_queue.lock();
        m_softwareSleepDelay = ms;
        m_sleepDelay = ms;
        m_sleepTimerStart = m_queue.nowMs();
        m_wakeRequest = true;
    }
    m_queue.wakeOne();
}

void TCVDeviceComm::queueSleepDelay(std::int32_t seconds)
{
    if (acceptsCommands() && m_protocol->hardwareSleepTimer)
        post(make<TCVCommSetSleepDelayTask>(seconds, 1));
}

void TCVDeviceComm::setScreensaver(tcv::hw::UnitScreensaver *saver)
{
    std::unique_ptr<tcv::hw::UnitScreensaver> incoming(saver);
    std::unique_ptr<tcv::hw::UnitScreensaver> outgoing;
    const bool supported = m_protocol->sleepSupported && m_protocol->screenSaverSupported;
    if (!supported)
        incoming.reset();
    const bool installed = incoming != nullptr;
    {
        std::lock_guard saverLock(m_saverMutex);
        auto held = m_queue.lock();
        outgoing = std::move(m_screensaver);
        m_screensaver = std::move(incoming);
        if (installed)
            m_queue.flags().fetch_or(flag::ScreensaverInstalled);
        else
            m_queue.flags().fetch_and(~flag::ScreensaverInstalled);
    }
    outgoing.reset();
    if (!supported)
        return;
    if (installed) {
        const std::uint64_t generation = ++m_screensaverGeneration;
        {
            std::lock_guard saverLock(m_saverMutex);
            if (m_screensaver)
                m_screensaver->setSerial(generation);
        }
        queueSleepDelay(0);
    }
    std::int64_t delay;
    {
        auto held = m_queue.lock();
        delay = m_sleepDelay;
    }
    setSleepDelay(delay);
}

void TCVDeviceComm::polled(Run &run, error_t result)
{
    if (result != tcv::hw::ERR_SUCCESS && result != tcv::hw::ERR_TIMED_OUT) {
        logStep("Read Keys", "Returns: " + tcv::hw::error_text(result));
        stopWith(run, tcv::hw::ERR_FAILED);
        return;
    }
    const std::int64_t t = m_queue.nowMs();
    bool fall = false;
    if (m_open.load() == 1 && !run.wakeRequested) {
        auto held = m_queue.lock();
        if (m_sleepNowRequest) {
            if (m_protocol->hardwareSleepTimer && !(m_queue.flags().load() & flag::ScreensaverInstalled)
                && m_sleepDelay > 0)
                run.ready.push_back(make<TCVCommSetSleepDelayTask>(0, 3));
            fall = true;
        } else {
            fall = run.softwareSleepDelay >= 1 && m_sleepTimerStart + run.softwareSleepDelay <= t;
        }
    }
    if (fall) {
        fallAsleep(run, t);
        return;
    }
    run.pollingTask->due = t + poll_interval_ms;
    run.ready.push_back(run.pollingTask);
    if (result == tcv::hw::ERR_SUCCESS)
        run.restartSleepTimer = true;
}

void TCVDeviceComm::fallAsleep(Run &run, std::int64_t t)
{
    m_queue.flags().fetch_or(flag::DisplaySuspended);
    {
        auto held = m_queue.lock();
        m_sleepNowRequest = false;
        m_queue.purgeTasks(held, run, tcv::units::purge_all_images);
    }
    std::int64_t watchTime = t + watch_interval_ms;
    bool saverRuns = false;
    if (m_queue.flags().load() & flag::ScreensaverInstalled) {
        std::unique_lock saverLock(m_saverMutex);
        saverRuns = m_screensaver
                    && m_screensaver->start(m_protocol->screenSize, !m_protocol->tiledDisplay,
                                            static_cast<std::uint64_t>(m_protocol->cacheGeneration));
        if (!saverRuns) {
            saverLock.unlock();
            m_queue.flags().fetch_and(~flag::ScreensaverInstalled);
            std::int64_t delay;
            {
                auto held = m_queue.lock();
                delay = m_sleepDelay;
            }
            setSleepDelay(delay);
        } else {
            const std::int64_t t2 = m_queue.nowMs();
            const auto [more, ms] = m_screensaver->nextFrameDelay();
            m_nextFrameTime = more ? t2 + frame_delay(ms) : never;
            queueFullUpload(run, m_screensaver->renderNext(), 3, 0);
            watchTime = t2 + watch_interval_ms;
            saverLock.unlock();
            queueFrames(run, watchTime);
            run.uploadLimit = 3 * m_protocol->rectUploadBacklog;
            chooseUploadMatch(run, true);
        }
    }
    std::int64_t fadeSteps = 0;
    if (!saverRuns) {
        std::int32_t level;
        {
            auto held = m_queue.lock();
            level = m_protocol->brightness;
        }
        const std::int32_t step = level / 5;
        if (level >= 5 && level - step > 0) {
            for (std::int32_t l = level - step; l > 0; l -= step, ++fadeSteps) {
                auto *fade = make<TCVCommSetBacklightTask>(l, false, 3);
                fade->due = t + fadeSteps * fade_step_ms;
                run.ready.push_back(fade);
            }
        }
        auto *off = make<TCVCommSetBacklightTask>(0, true, 3);
        off->due = t + fadeSteps * fade_step_ms;
        run.ready.push_back(off);
    }
    run.sleepDogTask->due = watchTime + fadeSteps * fade_step_ms;
    run.ready.push_back(run.sleepDogTask);
    emit reportCommand(m_protocol->unitRecord, QByteArrayLiteral("SLEEP"));
}

void TCVDeviceComm::queueFullUpload(Run &run, const tcv::hw::image_job_t &frame, int priority, std::int64_t due)
{
    const std::int32_t slot = keyCount();
    tcv::hw::image_job_t job = frame;
    job.identity.key = static_cast<std::size_t>(slot);
    auto *task = make<TCVCommUploadFullImageTask>(full_screen_target, job, priority);
    task->due = due;
    auto held = m_queue.lock();
    run.ready.push_back(task);
    m_queue.countUpload(held, slot);
}

void TCVDeviceComm::queueFrames(Run &run, std::int64_t watchTime)
{
    std::lock_guard saverLock(m_saverMutex);
    if (!m_screensaver)
        return;
    while (m_nextFrameTime <= watchTime) {
        queueFullUpload(run, m_screensaver->renderNext(), 0, m_nextFrameTime);
        const auto [more, ms] = m_screensaver->nextFrameDelay();
        m_nextFrameTime = more ? m_nextFrameTime + frame_delay(ms) : never;
    }
}

void TCVDeviceComm::watched(Run &run, error_t result)
{
    if (result != tcv::hw::ERR_SUCCESS && result != tcv::hw::ERR_TIMED_OUT) {
        logStep("Read Sleeping Keys", "Returns: " + tcv::hw::error_text(result));
        stopWith(run, tcv::hw::ERR_FAILED);
        return;
    }
    const std::int64_t t = m_queue.nowMs();
    {
        auto held = m_queue.lock();
        m_sleepNowRequest = false;
    }
    if (result == tcv::hw::ERR_TIMED_OUT && !run.wakeRequested) {
        const std::int64_t watchTime = t + watch_interval_ms;
        if ((m_queue.flags().load() & flag::ScreensaverInstalled) && m_nextFrameTime <= watchTime)
            queueFrames(run, watchTime);
        run.sleepDogTask->due = watchTime;
        run.ready.push_back(run.sleepDogTask);
        return;
    }
    wake(run, t);
}

void TCVDeviceComm::wake(Run &run, std::int64_t t)
{
    tcv::hw::ctrlState_t discarded;
    for (int i = 0; i < drain_limit && m_protocol->readInput(discarded, 0) == tcv::hw::ERR_SUCCESS; ++i) {
    }
    const bool saver = m_queue.flags().load() & flag::ScreensaverInstalled;
    std::int64_t sleepDelay;
    QImage stored;
    std::int32_t brightness;
    {
        auto held = m_queue.lock();
        sleepDelay = m_sleepDelay;
        stored = m_fullImage;
        brightness = m_protocol->brightness;
    }
    if (m_protocol->hardwareSleepTimer && !saver && sleepDelay > 0)
        run.ready.push_back(make<TCVCommSetSleepDelayTask>(static_cast<std::int32_t>(sleepDelay / 1000), 3));
    if (saver) {
        if (stored.isNull())
            run.ready.push_back(make<TCVCommSetFillerRGBTask>(full_screen_target, 0, 0, 0, 3));
        // The next full-screen image must reach the device even when it did not change.
        const auto slot = static_cast<std::size_t>(keyCount());
        if (slot < m_protocol->imageCache.size())
            m_protocol->imageCache[slot] = TCVCachedImage{};
        {
            std::lock_guard saverLock(m_saverMutex);
            if (m_screensaver)
                m_screensaver->stop();
        }
        m_nextFrameTime = never;
        m_queue.requestPurge(tcv::units::purge_all_images);
    } else {
        run.ready.push_back(make<TCVCommSetBacklightTask>(brightness, false, 3));
    }
    run.pollingTask->due = t + poll_interval_ms;
    run.ready.push_back(run.pollingTask);
    m_queue.flags().fetch_and(~flag::DisplaySuspended);
    run.uploadLimit = m_protocol->rectUploadBacklog;
    chooseUploadMatch(run, m_queue.flags().load() & flag::BSMode);
    emit reportCommand(m_protocol->unitRecord, QByteArrayLiteral("REFRESH"));
    run.restartSleepTimer = true;
}
