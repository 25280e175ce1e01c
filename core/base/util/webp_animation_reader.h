#pragma once
// Reads the frames of an animated image from a device: WebP through libwebp's demuxer, every
// other format through Qt's image readers (GIF among them).

#include <memory>

#include <QImage>
#include <QSize>

class QIODevice;

namespace tcv::webp_detail {

class AnimationReader {
public:
    virtual ~AnimationReader() = default;
    virtual bool supportsAnimation() const = 0;
    virtual int imageCount() const = 0;
    virtual QSize size() const = 0;
    // Times the animation is played; negative for endless.
    virtual int loopCount() const = 0;
    // The next frame and the time until the one after it, in milliseconds; false when no frame
    // is left or the frame cannot be decoded.
    virtual bool read(QImage &image, int &delay) = 0;
};

// Empty when the device cannot be read or holds no image format we know.
std::unique_ptr<AnimationReader> open_animation_reader(QIODevice &device);

} // namespace tcv::webp_detail
