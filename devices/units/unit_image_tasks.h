#pragma once
// The image tasks the unit queues: key images, full-screen images, region images and the boot
// logo. Each encodes its image in the unit's format and hands the bytes to the protocol object.

#include <cstdint>

#include <QByteArray>
#include <QImage>

#include "devices/hw/image_job.h"
#include "devices/units/unit_task.h"

class TCVCommUploadXIconTask final : public TCVCommTask {
    Q_OBJECT
public:
    TCVCommUploadXIconTask(TCVHWCommImp *unit, const tcv::hw::image_job_t &job, std::int32_t priority);
    std::int32_t target() const override;
    tcv::hw::error_t execute() override;

    KeysComposer::ImageIdentity identity;
    QImage image;
    tcv::hw::image_job_t::Provider render;
};

// target() is the full-screen counter slot, which the identity's key index carries.
class TCVCommUploadFullImageTask final : public TCVCommTask {
    Q_OBJECT
public:
    TCVCommUploadFullImageTask(TCVHWCommImp *unit, std::uint16_t display, const tcv::hw::image_job_t &job,
                               std::int32_t priority);
    std::int32_t target() const override;
    tcv::hw::error_t execute() override;

    std::uint16_t display;
    KeysComposer::ImageIdentity identity;
    QImage image;
    tcv::hw::image_job_t::Provider render;
};

class TCVCommUploadXYWHImageTask final : public TCVCommRegionTask {
    Q_OBJECT
public:
    TCVCommUploadXYWHImageTask(TCVHWCommImp *unit, const QRect &region, QImage image);
    tcv::hw::error_t execute() override;

    QImage image;
};

class TCVCommUploadLogoTask final : public TCVCommTask {
    Q_OBJECT
public:
    TCVCommUploadLogoTask(TCVHWCommImp *unit, QByteArray logo);
    tcv::hw::error_t execute() override;

    QByteArray logo;
};
