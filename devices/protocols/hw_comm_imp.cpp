#include "devices/protocols/hw_comm_imp.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

std::int32_t percent_to_range(std::int32_t value, bool raw, const TCVValueRange &range)
{
    if (raw)
        return value;
    const double percent = std::clamp(value, 0, 100);
    return static_cast<std::int32_t>(std::trunc(percent * (range.maximum - range.minimum) / 100.0 + range.minimum));
}

} // namespace

TCVHWCommImp::TCVHWCommImp(const tcv::hw::device &unit) : unitRecord(unit) {}

TCVHWCommImp::~TCVHWCommImp() = default;

tcv::hw::error_t TCVHWCommImp::readCapabilities()
{
    sizeImageCache();
    return tcv::hw::ERR_SUCCESS;
}

bool TCVHWCommImp::adjustCapabilities(const std::string &)
{
    sizeImageCache();
    return true;
}

void TCVHWCommImp::createImageEncoder() {}

void *TCVHWCommImp::imageEncoder()
{
    return nullptr;
}

void TCVHWCommImp::destroyImageEncoder() {}

std::string TCVHWCommImp::commandContext(const QByteArray &)
{
    return {};
}

const std::int32_t *TCVHWCommImp::keyOrigins()
{
    return keyOriginTable;
}

std::int32_t TCVHWCommImp::brightnessToDevice(std::int32_t value, bool raw)
{
    return percent_to_range(value, raw, brightnessRange);
}

std::int32_t TCVHWCommImp::percentToDeviceRange(std::int32_t value, bool raw)
{
    return percent_to_range(value, raw, secondRange);
}

std::int32_t TCVHWCommImp::keyCount() const noexcept
{
    std::int32_t grid = 0;
    std::int32_t count = 0;
    if (__builtin_mul_overflow(columns, rows, &grid) || __builtin_add_overflow(grid, extraKeys, &count))
        return 0;
    return count;
}

void TCVHWCommImp::sizeImageCache()
{
    const std::int32_t count = keyCount();
    // A negative count comes from an undescribed grid (-1 × -1 and the like): nothing to cache.
    if (count <= 0)
        return;
    imageCache.assign(static_cast<std::size_t>(count) + 1, TCVCachedImage{});
}

void TCVHWCommImp::storeCachedImage(const TCVImageCacheKey &key, const QByteArray &bytes)
{
    if (key.slot >= imageCache.size() || key.frame < 0)
        return;
    if (key.generation > cacheGeneration) {
        for (TCVCachedImage &entry : imageCache)
            entry = TCVCachedImage{};
        cacheGeneration = key.generation;
    }
    TCVCachedImage &entry = imageCache[key.slot];
    const auto frame = static_cast<std::size_t>(key.frame);
    if (key.id <= entry.id) {
        if (entry.frames.size() <= frame)
            entry.frames.resize(frame + 1);
        entry.frames[frame] = bytes;
        return;
    }
    entry.id = key.id;
    entry.frames.assign(frame, QByteArray());
    entry.frames.push_back(bytes);
}

const QByteArray *TCVHWCommImp::cachedFrame(const TCVImageCacheKey &key) const
{
    if (key.generation < 1 || key.generation != cacheGeneration || key.slot >= imageCache.size() || key.frame < 0)
        return nullptr;
    const TCVCachedImage &entry = imageCache[key.slot];
    if (key.id != entry.id || static_cast<std::size_t>(key.frame) >= entry.frames.size())
        return nullptr;
    return &entry.frames[static_cast<std::size_t>(key.frame)];
}
