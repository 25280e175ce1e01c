#include "devices/protocols/color_tasks.h"

#include <algorithm>

#include <QColor>
#include <QImage>

#include "core/base/util/device_image.h"
#include "devices/protocols/hw_comm_imp.h"

namespace {

// Waits for an upload's acknowledgement only for ordinary priorities.
constexpr std::int32_t upload_wait_ms = 500;

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// c × level / 255 in integers, exact at both ends.
std::uint8_t dim_channel(std::uint8_t channel, std::int32_t level)
{
    if (channel == 255)
        return static_cast<std::uint8_t>(level);
    if (level == 255)
        return channel;
    return static_cast<std::uint8_t>(((channel * level) * 257 + 257) >> 16);
}

Rgb dimmed(const TCVHWCommImp &unit, Rgb color)
{
    if (unit.softwareDimming != 1)
        return color;
    const int brightness = std::clamp(unit.effectiveBrightness, 0, 100);
    const auto level = static_cast<std::int32_t>(brightness * 255.0 / 100.0);
    return {dim_channel(color.red, level), dim_channel(color.green, level), dim_channel(color.blue, level)};
}

} // namespace

TCVCommSetButtonRGBTask::TCVCommSetButtonRGBTask(TCVHWCommImp *unit, std::uint32_t key, std::uint8_t red,
                                                 std::uint8_t green, std::uint8_t blue, std::int32_t priority)
    : TCVCommTask(tcv::units::task_kind::SetRGB, unit, priority), key(key), red(red), green(green), blue(blue)
{
}

std::int32_t TCVCommSetButtonRGBTask::target() const
{
    return static_cast<std::int32_t>(key);
}

tcv::hw::error_t TCVCommSetButtonRGBTask::execute()
{
    const Rgb color = dimmed(*unit, {red, green, blue});
    return unit->setKeyColor(static_cast<std::uint8_t>(key), color.red, color.green, color.blue);
}

TCVCommSetFillerRGBTask::TCVCommSetFillerRGBTask(TCVHWCommImp *unit, std::uint16_t displayTarget, std::uint8_t red,
                                                 std::uint8_t green, std::uint8_t blue, std::int32_t priority)
    : TCVCommTask(tcv::units::task_kind::SetFullRGB, unit, priority),
      displayTarget(displayTarget),
      red(red),
      green(green),
      blue(blue)
{
}

tcv::hw::error_t TCVCommSetFillerRGBTask::execute()
{
    if (unit->tiledDisplay == 1)
        return fillKeyByKey();
    const Rgb color = dimmed(*unit, {red, green, blue});
    return unit->setFillerColor(displayTarget, color.red, color.green, color.blue);
}

// Key tiles carry no brightness of their own here: the unit dims what it shows.
tcv::hw::error_t TCVCommSetFillerRGBTask::fillKeyByKey()
{
    if (unit->keyImageSize.isEmpty() || unit->keyImageFormat < 0)
        return tcv::hw::ERR_SUCCESS;
    QImage tile(unit->keyImageSize, QImage::Format_RGB32);
    tile.fill(QColor(red, green, blue));
    QByteArray encoded;
    if (!tcv::encode_device_image(std::move(tile), static_cast<unsigned>(unit->keyImageFormat),
                                  static_cast<unsigned>(std::max(0, unit->keyImageQuality)), 1, encoded,
                                  unit->imageEncoder()))
        return tcv::hw::ERR_SUCCESS;
    std::int32_t grid = 0;
    if (__builtin_mul_overflow(unit->columns, unit->rows, &grid))
        return tcv::hw::ERR_SUCCESS;
    const std::int32_t wait = priority < 2 ? upload_wait_ms : 0;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(encoded.constData());
    tcv::hw::error_t result = tcv::hw::ERR_SUCCESS;
    for (std::int32_t key = 0; key < grid && result == tcv::hw::ERR_SUCCESS; ++key) {
        const std::int32_t tileIndex = unit->keyTileIndex(key);
        if (tileIndex < 0 || tileIndex > 255)
            continue; // a key the unit cannot show
        result = unit->uploadKeyImage(static_cast<std::uint8_t>(tileIndex), bytes, static_cast<std::int32_t>(encoded.size()), wait);
    }
    return result;
}
