#pragma once
// One animation's frames, reworked in parallel on a worker pool and written as animated WebP.
// An object lives for one run: load, one processing step, save.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>

#include "core/base/util/thread_pool.h"

class QIODevice;

namespace TCVWebpImageUtils {

enum class progress_cmd : int {
    set_range = 0, // value: the new total
    progress = 1,  // value: steps done
    finished = 2,  // value: the total
};

// Called on the caller's thread between phases and frames; false cancels the run.
using progress_callback = std::function<bool(progress_cmd, int)>;

} // namespace TCVWebpImageUtils

class TCVWebpImage {
public:
    class WebpImageFrame : public QObject {
    public:
        WebpImageFrame(QImage image, int delay) : image(std::move(image)), delay(delay) {}
        QImage image; // 32-bit ARGB once a processing step has run
        int delay;    // milliseconds until the next frame
    };

    TCVWebpImage(int quality, TCVWebpImageUtils::progress_callback callback = {});
    ~TCVWebpImage();
    TCVWebpImage(const TCVWebpImage &) = delete;
    TCVWebpImage &operator=(const TCVWebpImage &) = delete;

    // Decodes every frame; false for anything but an animation of two or more frames.
    bool load(QIODevice &device);

    // Each step redraws every frame on a new canvas filled with the background colour.
    bool convertFormat(const QColor &background);
    bool applyCentered(const QSize &size, const QColor &background);
    bool applyScaledown(const QSize &size, const QColor &background);
    bool doCropPreprocess(const QSize &scaledSize, const QRect &crop, const QColor &background);

    // Encodes the frames and writes the file; false on any failure or cancellation.
    bool save(const std::string &path);

    QSize size() const { return m_size; }
    int loopCount() const { return m_loopCount; }
    int frameCount() const { return static_cast<int>(m_frames.size()); }
    const WebpImageFrame &frame(int index) const { return *m_frames.at(static_cast<size_t>(index)); }

private:
    bool report(TCVWebpImageUtils::progress_cmd command, int value) const;
    // Runs draw(frame image) -> new image for every frame on the pool; then reports progress.
    bool processFrames(const std::function<QImage(const QImage &)> &draw);
    void encodeTo(QByteArray &out);

    int m_quality;
    QSize m_size;
    std::vector<std::unique_ptr<WebpImageFrame>> m_frames;
    int m_loopCount = 0;
    int m_progress = 0;
    int m_total = 0;
    TCVWebpImageUtils::progress_callback m_callback;
    orv::threads::pool m_pool{"webp-pool", 3};
};
