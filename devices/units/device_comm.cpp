#include "devices/units/device_comm.h"

#include <algorithm>

#include "core/base/logging/logging.h"
#include "devices/protocols/color_tasks.h"
#include "devices/protocols/hw_comm_imp.h"
#include "devices/units/polling_task.h"
#include "devices/units/unit_command_tasks.h"
#include "devices/units/unit_image_tasks.h"
#include "devices/units/unit_screensaver.h"

namespace kind = tcv::units::task_kind;
namespace flag = tcv::units::unit_flag;
using tcv::hw::error_t;

namespace {

constexpr const char *log_module = "DeviceComm";

// columns × rows + extra keys, with an absent grid counting as none.
std::int32_t key_count_of(const TCVHWCommImp &protocol)
{
    const std::int64_t grid = std::int64_t{std::max(0, protocol.columns)} * std::max(0, protocol.rows);
    const std::int64_t count = grid + std::max(0, protocol.extraKeys);
    return count > INT32_MAX ? 0 : static_cast<std::int32_t>(count);
}

} // namespace

TCVDeviceComm::TCVDeviceComm(std::string unitKey, TCVHWCommImp *protocol, tcv::units::UnitClock &clock)
    : m_unitKey(std::move(unitKey)), m_protocol(protocol), m_pool(std::make_unique<tcv::units::TaskPool>()),
      m_queue(*m_pool, clock)
{
    m_queue.flags().store(flag::Stop);
    setObjectName(QStringLiteral("TCVDeviceComm_%1").arg(QString::fromStdString(m_protocol->unitRecord.id)));
}

TCVDeviceComm::~TCVDeviceComm()
{
    stopUnit();
    waitForEnd();
}

bool TCVDeviceComm::waitForEnd(unsigned long ms)
{
    const bool ended = wait(ms);
    m_runsEnded.load(std::memory_order_acquire);
    return ended;
}

bool TCVDeviceComm::startUnit()
{
    std::uint32_t stopped = m_queue.flags().load();
    if (!(stopped & flag::Stop) || isRunning())
        return false;
    if (!m_queue.flags().compare_exchange_strong(stopped, flag::StartPending))
        return false;
    start(QThread::InheritPriority);
    return true;
}

void TCVDeviceComm::stopUnit()
{
    if (m_queue.flags().load() & flag::Stop)
        return;
    {
        auto held = m_queue.lock();
        m_queue.flags().store(flag::Stop);
    }
    m_queue.wakeOne();
}

bool TCVDeviceComm::isDisplaySuspended() const noexcept
{
    return m_queue.flags().load() & flag::DisplaySuspended;
}

std::string TCVDeviceComm::firmwareVersion() const
{
    std::lock_guard lock(m_factsMutex);
    return m_firmwareVersion;
}

std::string TCVDeviceComm::serialNumber() const
{
    std::lock_guard lock(m_factsMutex);
    return m_serialNumber;
}

void TCVDeviceComm::release(TCVCommTask *task)
{
    tcv::units::destroyTask(*m_pool, task);
}

std::string TCVDeviceComm::tag() const
{
    return "[" + tcv::hw::identifierText(m_protocol->unitRecord.identifiers, tcv::hw::ID_SERIAL) + "]";
}

void TCVDeviceComm::logLifecycle(const char *what)
{
    logging::log(2, log_module, __PRETTY_FUNCTION__, logging::msg_type::text, "{} {} unit: {}", tag(), what,
                 m_protocol->unitRecord.id);
}

void TCVDeviceComm::logStep(const std::string &step, const std::string &message)
{
    logging::log(0, log_module, __PRETTY_FUNCTION__, logging::msg_type::text, "{}: {} {}", tag(), step, message);
}

void TCVDeviceComm::stopWith(Run &run, error_t code)
{
    m_queue.flags().fetch_or(flag::Stop);
    run.lastError = code;
}

void TCVDeviceComm::chooseUploadMatch(Run &run, bool fullScreen)
{
    run.dueUploadMatch = fullScreen ? tcv::units::fullUploadDue : tcv::units::keyUploadDue;
    run.uploadMatch = fullScreen ? tcv::units::fullUploadAny : tcv::units::keyUploadAny;
}

void TCVDeviceComm::run()
{
    setPriority(QThread::HighPriority);
    Run run;
    if (startRun(run))
        loop(run);
    terminate(run);
    m_runsEnded.fetch_add(1, std::memory_order_release);
}

bool TCVDeviceComm::startRun(Run &run)
{
    logLifecycle("warming up");
    m_protocol->initialize();
    m_protocol->createImageEncoder();
    m_open.store(0);
    {
        std::lock_guard lock(m_factsMutex);
        m_firmwareVersion.clear();
    }
    run.uploadLimit = m_protocol->rectUploadBacklog;
    chooseUploadMatch(run, m_queue.flags().load() & flag::BSMode);

    auto *polling = make<TCVCommControllerPollingTask>(kind::ReadKeys, 3);
    connect(polling, &TCVCommControllerPollingTask::reportEvent, this, &TCVDeviceComm::reportEvent);
    connect(polling, &TCVCommControllerPollingTask::reportCommandContext, this, &TCVDeviceComm::reportCommandContext);
    connect(polling, &TCVCommControllerPollingTask::reportConnectEvent, this, &TCVDeviceComm::reportConnectEvent);
    connect(polling, &TCVCommTask::reportCommand, this, &TCVDeviceComm::reportCommand);
    run.pollingTask = polling;
    auto *sleepDog = make<TCVCommControllerPollingTask>(kind::SleepDog, 3);
    connect(sleepDog, &TCVCommTask::reportCommand, this, &TCVDeviceComm::reportCommand);
    connect(sleepDog, &TCVCommControllerPollingTask::reportCommandContext, this,
            &TCVDeviceComm::reportCommandContext);
    run.sleepDogTask = sleepDog;
    if (m_protocol->keepAliveEnabled && m_protocol->keepAlivePeriod >= 1)
        run.keepAliveTask = make<TCVCommKeepAliveTask>(3);
    run.openTask = make<TCVCommOpenTask>(1);
    run.ready.push_back(run.openTask);

    const std::uint32_t flags = m_queue.flags().fetch_and(~flag::StartPending);
    run.lastError = tcv::hw::ERR_NOT_OPEN;
    return !(flags & flag::Stop);
}

void TCVDeviceComm::loop(Run &run)
{
    while (!(m_queue.flags().load() & flag::Stop)) {
        TCVCommTask *task = m_queue.takeNext(run);
        if (!task)
            return;
        {
            auto held = m_queue.lock();
            if (run.restartSleepTimer) {
                m_sleepTimerStart = m_queue.nowMs();
                run.restartSleepTimer = false;
            }
            run.softwareSleepDelay = m_softwareSleepDelay;
            run.wakeRequested = m_wakeRequest;
            if (m_wakeRequest && (task->kind == kind::ReadKeys || task->kind == kind::SleepDog))
                m_wakeRequest = false;
        }
        const bool suspendedImage = (m_queue.flags().load() & flag::DisplaySuspended)
                                    && (task->kind == kind::UploadXImage || task->kind == kind::UploadXYWHImage);
        const error_t result = task->skipped || suspendedImage ? tcv::hw::ERR_SUCCESS : task->execute();
        handle(run, task, result);
    }
}

void TCVDeviceComm::handle(Run &run, TCVCommTask *task, error_t result)
{
    const bool failed = result != tcv::hw::ERR_SUCCESS && result != tcv::hw::ERR_NOT_SUPPORTED;
    const std::string text = tcv::hw::error_text(result);
    run.lastError = tcv::hw::ERR_SUCCESS;
    switch (task->kind) {
    case kind::Open:
        if (result == tcv::hw::ERR_SUCCESS) {
            opened(run);
        } else {
            logStep("Opening", "Task: " + text);
            stopWith(run, result);
        }
        return;
    case kind::Preheat:
        release(task);
        preheat(run);
        return;
    case kind::Ping: {
        const bool own = task == run.keepAliveTask;
        if (failed) {
            stopWith(run, result);
        } else if (own && result == tcv::hw::ERR_SUCCESS) {
            task->due = m_queue.nowMs() + m_protocol->keepAlivePeriod;
            run.ready.push_back(task);
        }
        if (!own)
            release(task);
        return;
    }
    case kind::UploadXImage: {
        const std::int32_t key = task->target();
        m_queue.uploadDone(key);
        if (failed)
            logStep("Upload Image", "Ignore error: " + text);
        release(task);
        if (result == tcv::hw::ERR_TIMED_OUT && m_queue.pendingUploads(key) != 0) {
            // Only the oldest due upload of a key that stopped answering survives.
            auto held = m_queue.lock();
            const std::int32_t limit = run.uploadLimit;
            run.uploadLimit = 0;
            m_queue.thinUploads(held, run, tcv::units::keyUploadAny, key);
            run.uploadLimit = limit;
        }
        return;
    }
    case kind::UploadFullImage:
        m_queue.uploadDone(task->target());
        if (failed)
            logStep("Upload Full Image", "Ignore error: " + text);
        release(task);
        return;
    case kind::UploadLogo:
        if (failed)
            logStep("Upload Logo", "Ignore error: " + text);
        release(task);
        m_queue.flags().fetch_and(~flag::DisplaySuspended);
        emit reportCommand(m_protocol->unitRecord, QByteArrayLiteral("REFRESH"));
        run.restartSleepTimer = true;
        return;
    case kind::ReadKeys:
        polled(run, result);
        return;
    case kind::UpdateFW:
        if (result != tcv::hw::ERR_SUCCESS)
            logStep("Update FW", "Ignore error: " + text);
        release(task);
        run.restartSleepTimer = true;
        stopWith(run, tcv::hw::ERR_FAILED);
        return;
    case kind::SleepDog:
        watched(run, result);
        return;
    case kind::SetBSMode:
        release(task);
        if (!(m_queue.flags().load() & flag::DisplaySuspended))
            chooseUploadMatch(run, m_queue.flags().load() & flag::BSMode);
        return;
    default:
        if (failed)
            logStep(TCVCommTask::kindName(task->kind), "Ignore error: " + text);
        release(task);
        run.restartSleepTimer = true;
        return;
    }
}

void TCVDeviceComm::opened(Run &run)
{
    if (run.keepAliveTask) {
        const error_t ping = m_protocol->ping();
        if (ping != tcv::hw::ERR_SUCCESS && ping != tcv::hw::ERR_NOT_SUPPORTED) {
            logStep("Opening", "Ping: " + tcv::hw::error_text(ping));
            stopWith(run, ping);
            return;
        }
    }
    auto *preheatTask = make<TCVCommPreheatUnitTask>(3);
    preheatTask->due = m_queue.nowMs() + m_protocol->preheatDelay;
    run.ready.push_back(preheatTask);
}

void TCVDeviceComm::preheat(Run &run)
{
    std::string version;
    const error_t read = m_protocol->readFirmwareVersion(version);
    if (read != tcv::hw::ERR_SUCCESS && read != tcv::hw::ERR_NOT_SUPPORTED) {
        logStep("Preheat", "Read FW version: " + tcv::hw::error_text(read));
        stopWith(run, read);
        return;
    }
    if (read != tcv::hw::ERR_SUCCESS)
        version.clear();
    {
        std::lock_guard lock(m_factsMutex);
        m_firmwareVersion = version;
    }
    if (m_protocol->capabilitiesFromUnit) {
        const error_t caps = m_protocol->readCapabilities();
        if (caps != tcv::hw::ERR_SUCCESS) {
            logStep("Preheat", "Read capabilities: " + tcv::hw::error_text(caps));
            stopWith(run, caps);
            return;
        }
    } else if (!m_protocol->adjustCapabilities(version)) {
        logStep("Preheat", "Adjust capabilities: " + tcv::hw::error_text(tcv::hw::ERR_FAILED));
        stopWith(run, tcv::hw::ERR_FAILED);
        return;
    }

    const std::int32_t keys = key_count_of(*m_protocol);
    m_keyCount.store(keys);
    m_queue.resetPendingUploads(keys);

    std::string unitSerial;
    const error_t serial = m_protocol->readSerialNumber(unitSerial);
    if (serial != tcv::hw::ERR_SUCCESS) {
        logStep("Preheat", "Read serial number: " + tcv::hw::error_text(serial));
        stopWith(run, serial);
        return;
    }
    tcv::hw::device &record = m_protocol->unitRecord;
    const std::string transportSerial = tcv::hw::identifierText(record.identifiers, tcv::hw::ID_SERIAL);
    if (!unitSerial.empty() && !transportSerial.empty() && unitSerial != transportSerial) {
        tcv::hw::setIdentifierText(record.identifiers, tcv::hw::ID_UNIT_SERIAL, unitSerial);
        record.describe();
    }
    {
        std::lock_guard lock(m_factsMutex);
        if (!transportSerial.empty())
            m_serialNumber = transportSerial;
        else if (!unitSerial.empty())
            m_serialNumber = unitSerial;
    }

    if (m_protocol->columns > 0 || m_protocol->rows > 0) {
        QImage black(m_protocol->keyImageSize.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        black.fill(Qt::black);
        tcv::hw::image_job_t job;
        job.image = black;
        auto held = m_queue.lock();
        run.ready.push_back(make<TCVCommUploadXIconTask>(job, 3));
        m_queue.countUpload(held, 0);
    }
    if (m_protocol->screenSize.width() > 0 || m_protocol->screenSize.height() > 0) {
        auto held = m_queue.lock();
        if (m_fullImage.isNull()) {
            run.ready.push_back(make<TCVCommSetFillerRGBTask>(full_screen_target, 0, 0, 0, 3));
        } else {
            tcv::hw::image_job_t job;
            job.identity.key = static_cast<std::size_t>(keys);
            job.image = m_fullImage;
            run.ready.push_back(make<TCVCommUploadFullImageTask>(full_screen_target, job, 3));
            m_queue.countUpload(held, keys);
        }
    }

    m_protocol->adjustPollingTask(0, static_cast<TCVCommControllerPollingTask *>(run.pollingTask));
    m_protocol->adjustSleepDogTask(0, static_cast<TCVCommControllerPollingTask *>(run.sleepDogTask));
    const std::int64_t now = m_queue.nowMs();
    run.pollingTask->due = now + poll_interval_ms;
    run.ready.push_back(run.pollingTask);
    if (run.keepAliveTask) {
        run.keepAliveTask->due = now + m_protocol->keepAlivePeriod;
        run.ready.push_back(run.keepAliveTask);
    }
    run.restartSleepTimer = true;
    m_open.store(1);
    emit deviceStatusChanged(m_protocol->unitRecord, true);
}

void TCVDeviceComm::terminate(Run &run)
{
    logLifecycle("terminating");
    if (m_protocol->isOpen()) {
        if (run.lastError == tcv::hw::ERR_SUCCESS) {
            std::int64_t sleepDelay;
            std::int32_t brightness;
            {
                auto held = m_queue.lock();
                sleepDelay = m_sleepDelay;
                brightness = m_protocol->brightness;
            }
            if (m_protocol->hardwareSleepTimer && sleepDelay > 0)
                m_protocol->setSleepDelay(static_cast<std::int32_t>(sleepDelay / 1000));
            m_protocol->showLogo();
            m_protocol->setBrightness(brightness, false);
        }
        m_protocol->close(run.lastError);
    }
    m_queue.releaseAll(run);
    for (TCVCommTask *own : {run.openTask, run.sleepDogTask, run.pollingTask, run.keepAliveTask})
        release(own);
    m_protocol->destroyImageEncoder();
    m_protocol->finalize();
    if (m_open.exchange(0) == 1)
        emit deviceStatusChanged(m_protocol->unitRecord, false);
    else
        emit reportDiagnosis(m_protocol->unitRecord, run.lastError);
    logLifecycle("terminated");
}
