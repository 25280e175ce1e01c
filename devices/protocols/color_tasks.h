#pragma once
// Tasks that paint a key or a display area with one colour. On units without a dimmable backlight
// they apply the brightness to the colour themselves.

#include <cstdint>

#include "devices/units/unit_task.h"

// Sets the colour of one key.
class TCVCommSetButtonRGBTask final : public TCVCommTask {
    Q_OBJECT

public:
    TCVCommSetButtonRGBTask(TCVHWCommImp *unit, std::uint32_t key, std::uint8_t red, std::uint8_t green,
                            std::uint8_t blue, std::int32_t priority = 1);

    std::int32_t target() const override;
    tcv::hw::error_t execute() override;

    std::uint32_t key;
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// Fills a display target (510: the whole display) with one colour; on a unit without a fill
// command, by sending the same solid key image to every key.
class TCVCommSetFillerRGBTask final : public TCVCommTask {
    Q_OBJECT

public:
    TCVCommSetFillerRGBTask(TCVHWCommImp *unit, std::uint16_t displayTarget, std::uint8_t red, std::uint8_t green,
                            std::uint8_t blue, std::int32_t priority);

    tcv::hw::error_t execute() override;

    std::uint16_t displayTarget;
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;

private:
    tcv::hw::error_t fillKeyByKey();
};
