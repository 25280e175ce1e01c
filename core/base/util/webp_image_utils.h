#pragma once
// Fits animations to their target size and writes them as animated WebP. Both entry points block,
// report progress through the callback and stop with false as soon as it answers false.

#include <string>

#include <QColor>
#include <QRect>
#include <QSize>

#include "core/base/util/webp_image.h"

class QIODevice;

namespace TCVWebpImageUtils {

// Fits the animation to a square key of side keySize (twice that for large sources, so keys of
// high-density devices stay sharp).
bool scale_to_key(QIODevice &device, const std::string &path, int keySize, const QColor &background, int quality,
                  progress_callback callback = {});

// Cuts crop out of the animation scaled to fit scaledSize.
bool crop(QIODevice &device, const std::string &path, const QSize &scaledSize, const QRect &crop,
          const QColor &background, int quality, progress_callback callback = {});

} // namespace TCVWebpImageUtils
