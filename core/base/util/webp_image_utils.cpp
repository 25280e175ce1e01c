#include "core/base/util/webp_image_utils.h"

#include <algorithm>

namespace TCVWebpImageUtils {

bool scale_to_key(QIODevice &device, const std::string &path, int keySize, const QColor &background, int quality,
                  progress_callback callback)
{
    TCVWebpImage image(quality, std::move(callback));
    if (!image.load(device))
        return false;

    const QSize size = image.size();
    const int longest = std::max(size.width(), size.height());
    const QSize key(keySize, keySize);
    const QSize doubleKey(2 * keySize, 2 * keySize);
    bool processed = false;
    if (longest <= keySize)
        processed = image.applyCentered(key, background);
    else if (size.width() == size.height()) {
        if (size.width() == 2 * keySize)
            processed = image.convertFormat(background);
        else if (size.width() < 2 * keySize)
            processed = image.applyScaledown(key, background);
        else
            processed = image.applyScaledown(doubleKey, background);
    } else {
        processed = image.applyScaledown(longest < 2 * keySize ? key : doubleKey, background);
    }
    return processed && image.save(path);
}

bool crop(QIODevice &device, const std::string &path, const QSize &scaledSize, const QRect &crop,
          const QColor &background, int quality, progress_callback callback)
{
    TCVWebpImage image(quality, std::move(callback));
    return image.load(device) && image.doCropPreprocess(scaledSize, crop, background) && image.save(path);
}

} // namespace TCVWebpImageUtils
