#include "devices/units/unit_image_tasks.h"

#include "core/base/util/device_image.h"
#include "devices/protocols/hw_comm_imp.h"

namespace kind = tcv::units::task_kind;

namespace {

// Uploads that are not urgent may wait for the device to take them.
constexpr std::int32_t patient_wait_ms = 500;

std::int32_t wait_for(std::int32_t priority)
{
    return priority < 2 ? patient_wait_ms : 0;
}

QImage picture_of(const KeysComposer::ImageIdentity &identity, const QImage &image,
                  const tcv::hw::image_job_t::Provider &render)
{
    if (identity.generation >= 1 && render)
        return render(identity);
    return image;
}

// The image in the size the device shows, encoded; empty when it cannot be encoded.
QByteArray encoded(TCVHWCommImp &unit, QImage image, const QSize &size, std::int32_t format, std::int32_t quality)
{
    QByteArray bytes;
    if (image.isNull() || format < 0)
        return bytes;
    if (size.isValid() && !size.isEmpty() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!tcv::encode_device_image(std::move(image), static_cast<unsigned>(format), static_cast<unsigned>(quality),
                                  tcv::device_image_opaque, bytes, unit.imageEncoder()))
        bytes.clear();
    return bytes;
}

const std::uint8_t *data_of(const QByteArray &bytes)
{
    return reinterpret_cast<const std::uint8_t *>(bytes.constData());
}

} // namespace

TCVCommUploadXIconTask::TCVCommUploadXIconTask(TCVHWCommImp *unit, const tcv::hw::image_job_t &job,
                                               std::int32_t priority)
    : TCVCommTask(kind::UploadXImage, unit, priority), identity(job.identity), image(job.image), render(job.render)
{
}

std::int32_t TCVCommUploadXIconTask::target() const
{
    return static_cast<std::int32_t>(identity.key);
}

tcv::hw::error_t TCVCommUploadXIconTask::execute()
{
    const std::int32_t tile = unit->keyTileIndex(target());
    if (tile < 0)
        return tcv::hw::ERR_FAILED;
    const QByteArray bytes = encoded(*unit, picture_of(identity, image, render), unit->keyImageSize,
                                     unit->keyImageFormat, unit->keyImageQuality);
    if (bytes.isEmpty())
        return tcv::hw::ERR_FAILED;
    return unit->uploadKeyImage(static_cast<std::uint8_t>(tile), data_of(bytes), static_cast<std::int32_t>(bytes.size()),
                                wait_for(priority));
}

TCVCommUploadFullImageTask::TCVCommUploadFullImageTask(TCVHWCommImp *unit, std::uint16_t display,
                                                       const tcv::hw::image_job_t &job, std::int32_t priority)
    : TCVCommTask(kind::UploadFullImage, unit, priority), display(display), identity(job.identity), image(job.image),
      render(job.render)
{
}

std::int32_t TCVCommUploadFullImageTask::target() const
{
    return static_cast<std::int32_t>(identity.key);
}

tcv::hw::error_t TCVCommUploadFullImageTask::execute()
{
    const std::int32_t quality = priority > 0 ? unit->fullImageQuality : unit->fullImageQualityLow;
    const QByteArray bytes =
        encoded(*unit, picture_of(identity, image, render), unit->screenSize, unit->fullImageFormat, quality);
    if (bytes.isEmpty())
        return tcv::hw::ERR_FAILED;
    return unit->uploadFullImage(display, data_of(bytes), static_cast<std::int32_t>(bytes.size()),
                                 priority == 0 ? patient_wait_ms : 0);
}

TCVCommUploadXYWHImageTask::TCVCommUploadXYWHImageTask(TCVHWCommImp *unit, const QRect &region, QImage image)
    : TCVCommRegionTask(unit, region), image(std::move(image))
{
}

tcv::hw::error_t TCVCommUploadXYWHImageTask::execute()
{
    const QByteArray bytes =
        encoded(*unit, image, region.size(), unit->fullImageFormat, unit->fullImageQuality);
    if (bytes.isEmpty())
        return tcv::hw::ERR_FAILED;
    return unit->uploadRectImage(region.left(), region.top(), region.right(), region.bottom(), data_of(bytes),
                                 static_cast<std::int32_t>(bytes.size()), patient_wait_ms);
}

TCVCommUploadLogoTask::TCVCommUploadLogoTask(TCVHWCommImp *unit, QByteArray logo)
    : TCVCommTask(kind::UploadLogo, unit, 3), logo(std::move(logo))
{
}

tcv::hw::error_t TCVCommUploadLogoTask::execute()
{
    return unit->uploadLogo(0, 0, data_of(logo), static_cast<std::int32_t>(logo.size()), patient_wait_ms);
}
