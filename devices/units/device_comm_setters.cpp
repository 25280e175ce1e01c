// The unit's setters: each checks that the unit can take the command, builds the task in the
// unit's pool and queues it.

#include "devices/units/device_comm.h"

#include "devices/protocols/color_tasks.h"
#include "devices/protocols/hw_comm_imp.h"
#include "devices/units/unit_command_tasks.h"
#include "devices/units/unit_image_tasks.h"

namespace flag = tcv::units::unit_flag;

bool TCVDeviceComm::acceptsCommands() const
{
    return !(m_queue.flags().load() & flag::Stop) && m_open.load() == 1 && m_protocol->isOpen();
}

bool TCVDeviceComm::acceptsImages() const
{
    return acceptsCommands() && !(m_queue.flags().load() & flag::DisplaySuspended);
}

void TCVDeviceComm::post(TCVCommTask *task)
{
    m_queue.post(task);
}

void TCVDeviceComm::setBSMode(bool on)
{
    if (!acceptsCommands())
        return;
    if (on)
        m_queue.flags().fetch_or(flag::BSMode);
    else
        m_queue.flags().fetch_and(~flag::BSMode);
    post(make<TCVCommSetBSModeTask>());
}

void TCVDeviceComm::restoreBrightness()
{
    if (!acceptsCommands() || !m_protocol->brightnessSupported)
        return;
    {
        auto held = m_queue.lock();
        m_wakeRequest = true;
        m_queue.enqueue(held, make<TCVCommSetBacklightTask>(m_protocol->brightness, false, 3));
    }
    m_queue.wakeOne();
}

void TCVDeviceComm::setBrightness(int level)
{
    if (!acceptsCommands() || !m_protocol->brightnessSupported)
        return;
    auto *task = make<TCVCommSetBacklightTask>(level, false, 1);
    connect(task, &TCVCommTask::reportCommand, this, &TCVDeviceComm::reportCommand);
    {
        auto held = m_queue.lock();
        m_protocol->brightness = level;
        m_wakeRequest = true;
        m_queue.enqueue(held, task);
    }
    m_queue.wakeOne();
}

void TCVDeviceComm::setLEDColor(int led, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    if (acceptsCommands())
        post(make<TCVCommSetLEDRGBTask>(led, r, g, b));
}

void TCVDeviceComm::setDialTickPattern(int pattern)
{
    if (acceptsCommands())
        post(make<TCVCommSetDialTickPatternTask>(pattern));
}

void TCVDeviceComm::setDialHapticPattern(int pattern)
{
    if (acceptsCommands())
        post(make<TCVCommSetDialHapticPatternTask>(pattern));
}

void TCVDeviceComm::setTriggerLevel(int trigger, int level)
{
    if (acceptsCommands())
        post(make<TCVCommSetTriggerLvlTask>(trigger, level));
}

void TCVDeviceComm::setKeyColor(int key, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    if (acceptsImages() && key >= 0 && key < keyCount())
        post(make<TCVCommSetButtonRGBTask>(static_cast<std::uint32_t>(key), r, g, b));
}

void TCVDeviceComm::setFillerColor(std::uint16_t target, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                   int priority)
{
    if (acceptsImages())
        post(make<TCVCommSetFillerRGBTask>(target, r, g, b, priority));
}

void TCVDeviceComm::uploadImageAt(const QPoint &position, const QImage &image)
{
    if (acceptsImages())
        post(make<TCVCommUploadXYWHImageTask>(QRect(position, image.size()), image));
}

void TCVDeviceComm::uploadKeyImages(const std::vector<tcv::hw::image_job_t> &jobs)
{
    if (!acceptsImages())
        return;
    const std::int32_t keys = keyCount();
    {
        auto held = m_queue.lock();
        for (const tcv::hw::image_job_t &job : jobs) {
            if (job.identity.key >= static_cast<std::size_t>(keys))
                continue;
            auto *task = make<TCVCommUploadXIconTask>(job, job.urgent);
            m_queue.countUpload(held, static_cast<std::int32_t>(job.identity.key));
            m_queue.enqueue(held, task);
        }
    }
    m_queue.wakeOne();
}

void TCVDeviceComm::uploadFullImage(std::uint16_t target, const tcv::hw::image_job_t &job, int priority)
{
    if (!acceptsImages())
        return;
    const std::int32_t keys = keyCount();
    tcv::hw::image_job_t full = job;
    full.identity.key = static_cast<std::size_t>(keys);
    full.identity.generation = static_cast<std::uint64_t>(m_protocol->cacheGeneration);
    auto *task = make<TCVCommUploadFullImageTask>(target, full, priority);
    {
        auto held = m_queue.lock();
        m_queue.countUpload(held, keys);
        m_queue.enqueue(held, task);
    }
    m_queue.wakeOne();
}

void TCVDeviceComm::uploadLogo(const QByteArray &logo)
{
    if (!acceptsCommands())
        return;
    // Image setters stay refused until the logo is on the device; what waits is pointless now.
    m_queue.flags().fetch_or(flag::DisplaySuspended);
    post(make<TCVCommUploadLogoTask>(logo));
    m_queue.requestPurge(tcv::units::purge_all_images);
}

void TCVDeviceComm::updateFirmware(const std::string &path)
{
    if (!acceptsCommands())
        return;
    m_queue.flags().fetch_or(flag::DisplaySuspended);
    post(make<TCVCommUpdateFWTask>(path));
    m_queue.requestPurge(tcv::units::purge_all_images);
}

void TCVDeviceComm::uploadContext(const std::string &name, const nlohmann::json &data)
{
    if (acceptsCommands() && m_protocol->contextSupported)
        post(make<TCVCommUploadContextTask>(name, data));
}

void TCVDeviceComm::keepAlive()
{
    if (acceptsCommands())
        post(make<TCVCommKeepAliveTask>(3));
}

void TCVDeviceComm::claimKeys(const std::set<int> &keys)
{
    if (acceptsCommands())
        post(make<TCVCommKeysClaimTask>(TCVCommKeysClaimTask::Claim{keys}));
}

void TCVDeviceComm::claimKeys(int count)
{
    if (acceptsCommands())
        post(make<TCVCommKeysClaimTask>(TCVCommKeysClaimTask::Claim{count}));
}

void TCVDeviceComm::setFullImage(const QImage &image)
{
    QImage scaled;
    if (!image.isNull())
        scaled = image.scaled(m_protocol->screenSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    auto held = m_queue.lock();
    m_fullImage = std::move(scaled);
}

void TCVDeviceComm::showFullImage()
{
    QImage stored;
    {
        auto held = m_queue.lock();
        stored = m_fullImage;
    }
    if (stored.isNull()) {
        setFillerColor(full_screen_target, 0, 0, 0, 3);
        return;
    }
    tcv::hw::image_job_t job;
    job.image = stored;
    uploadFullImage(full_screen_target, job, 3);
}

void TCVDeviceComm::injectEvent(const tcv::hw::ctrlState_t &state)
{
    if (m_queue.flags().load() & flag::DisplaySuspended) {
        restoreBrightness();
        return;
    }
    if (!acceptsCommands())
        return;
    const tcv::hw::device record = m_protocol->unitRecord;
    QMetaObject::invokeMethod(this, [this, record, state] { emit reportEvent(record, state); }, Qt::QueuedConnection);
}
