#pragma once
// The protocol object the unit factories build while the per-model protocol classes are not yet
// written: it carries a model's description (grid, image sizes and formats, transforms,
// capabilities) and which class it stands for, and answers every device operation with "not
// supported". Only the factories construct it; each per-model class replaces it in its factory.

#include <cstdint>

#include "devices/catalogue/product_table.h"
#include "devices/protocols/hw_comm_imp.h"

class TCVHWCommModelImp final : public TCVHWCommImp {
    using error_t = tcv::hw::error_t;
    static constexpr error_t unsupported = tcv::hw::ERR_NOT_SUPPORTED;

public:
    TCVHWCommModelImp(const tcv::hw::device &unit, tcv::hw::unit_class stands_for);

    const tcv::hw::unit_class unitClass;
    std::int32_t serialMaxLength = 12;   // most characters kept of the serial number the unit reports
    std::uint8_t accessoriesSection = 0; // the device pages show the accessories section

    void initialize() override {}
    void finalize() override {}
    error_t updateAttachedFirmware(const std::string &, const TCVFirmwareVersion &,
                                            const TCVFirmwareProgress &) override { return unsupported; }
    bool isOpen() override { return false; }
    error_t open() override { return unsupported; }
    error_t close(std::int32_t) override { return unsupported; }
    error_t ping() override { return unsupported; }
    error_t showLogo() override { return unsupported; }
    error_t setBrightness(std::int32_t, bool) override { return unsupported; }
    error_t setSleepDelay(std::int32_t) override { return unsupported; }
    error_t setLEDColor(std::int32_t, std::uint8_t, std::uint8_t, std::uint8_t) override { return unsupported; }
    error_t readSerialNumber(std::string &) override { return unsupported; }
    error_t readFirmwareVersion(std::string &) override { return unsupported; }
    error_t readInput(tcv::hw::ctrlState_t &, std::uint32_t) override { return unsupported; }
    error_t uploadLogo(std::uint8_t, std::uint8_t, const std::uint8_t *, std::int32_t,
                                std::int32_t) override { return unsupported; }
    error_t uploadKeyImage(std::uint8_t, const std::uint8_t *,
                           std::int32_t, std::int32_t) override { return unsupported; }
    error_t uploadFullImage(std::uint16_t, const std::uint8_t *,
                            std::int32_t, std::int32_t) override { return unsupported; }
    error_t uploadRectImage(std::int32_t, std::int32_t, std::int32_t, std::int32_t, const std::uint8_t *,
                                     std::int32_t, std::int32_t) override { return unsupported; }
    error_t setFillerColor(std::uint16_t, std::uint8_t, std::uint8_t, std::uint8_t) override { return unsupported; }
    error_t setKeyColor(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) override { return unsupported; }
    error_t uploadContext(const std::string &, const QByteArray &) override { return unsupported; }
    error_t updateFirmware(const std::string &) override { return unsupported; }
    error_t setOption(std::int32_t) override { return unsupported; }
    error_t setTriggerLevel(std::int32_t, std::uint8_t) override { return unsupported; }
    error_t readDialTickPattern(std::uint8_t &) override { return unsupported; }
    error_t setDialTickPattern(std::int32_t) override { return unsupported; }
    error_t readDialHapticPattern(std::uint8_t &) override { return unsupported; }
    error_t setDialHapticPattern(std::int32_t) override { return unsupported; }
    error_t refreshKeyClaims(std::uint32_t) override { return unsupported; }
    error_t storeKeyClaims(const std::set<std::int32_t> &) override { return unsupported; }
    // Keys map one to one onto the unit's numbers; -1 outside the grid.
    std::int32_t deviceKeyIndex(std::int32_t key) override;
    // Units with key origins number their tiles from 1, the others as deviceKeyIndex.
    std::int32_t keyTileIndex(std::int32_t key) override;
    void adjustPollingTask(std::int32_t, TCVCommControllerPollingTask *) override {}
    void adjustSleepDogTask(std::int32_t, TCVCommControllerPollingTask *) override {}
    // The dotted rules most units share.
    bool parseFirmwareVersion(const std::string &text, TCVFirmwareVersion &out) override;
    bool isNewerFirmware(const TCVFirmwareVersion &a, const TCVFirmwareVersion &b, bool keepLettered) override;
};
