#include "core/base/util/webp_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <QIODevice>
#include <QPainter>
#include <QSaveFile>

#include <webp/encode.h>
#include <webp/mux.h>

#include "core/base/util/webp_animation_reader.h"

using TCVWebpImageUtils::progress_cmd;

namespace {

// Raised inside save for every failure; save turns it into false.
struct SaveError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int worker_count()
{
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
}

QImage canvas(const QSize &size, const QColor &background)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(background);
    return image;
}

void smooth(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

struct EncoderDelete {
    void operator()(WebPAnimEncoder *encoder) const { WebPAnimEncoderDelete(encoder); }
};
struct MuxDelete {
    void operator()(WebPMux *mux) const { WebPMuxDelete(mux); }
};

struct Picture {
    WebPPicture picture;
    Picture()
    {
        if (!WebPPictureInit(&picture))
            throw SaveError("WebPConfigInit fails");
    }
    ~Picture() { WebPPictureFree(&picture); }
    Picture(const Picture &) = delete;
    Picture &operator=(const Picture &) = delete;
};

struct Data {
    WebPData data;
    Data() { WebPDataInit(&data); }
    ~Data() { WebPDataClear(&data); }
    Data(const Data &) = delete;
    Data &operator=(const Data &) = delete;
};

// Copies a frame into the picture row by row. A frame whose size differs from the picture's is
// cut to it, and what it does not cover stays transparent, so no row is read past its end.
void fill_picture(WebPPicture &picture, const QImage &frame)
{
    const QImage argb = frame.format() == QImage::Format_ARGB32 ? frame : frame.convertToFormat(QImage::Format_ARGB32);
    const size_t picture_row = static_cast<size_t>(picture.argb_stride) * sizeof(uint32_t);
    const size_t frame_row = argb.isNull() ? 0 : static_cast<size_t>(argb.bytesPerLine());
    const size_t copied = std::min(picture_row, frame_row);
    for (int y = 0; y < picture.height; ++y) {
        auto *row = reinterpret_cast<unsigned char *>(picture.argb + static_cast<size_t>(y) * picture.argb_stride);
        const size_t here = y < argb.height() ? copied : 0;
        if (here > 0)
            std::memcpy(row, argb.constScanLine(y), here);
        std::memset(row + here, 0, picture_row - here);
    }
}

} // namespace

TCVWebpImage::TCVWebpImage(int quality, TCVWebpImageUtils::progress_callback callback)
    : m_quality(quality), m_callback(std::move(callback))
{
}

TCVWebpImage::~TCVWebpImage()
{
    m_pool.stop();
    m_callback = nullptr;
    m_frames.clear();
}

bool TCVWebpImage::report(progress_cmd command, int value) const
{
    return !m_callback || m_callback(command, value);
}

bool TCVWebpImage::load(QIODevice &device)
{
    auto reader = tcv::webp_detail::open_animation_reader(device);
    if (!reader || !reader->supportsAnimation() || reader->imageCount() < 2)
        return false;

    m_frames.clear();
    m_progress = 0;
    m_total = 2 * reader->imageCount();
    if (m_callback && (!m_callback(progress_cmd::set_range, m_total) || !m_callback(progress_cmd::progress, 0)))
        return false;

    m_size = reader->size();
    m_loopCount = reader->loopCount();

    QImage image;
    int delay = 0;
    while (reader->read(image, delay)) {
        m_frames.push_back(std::make_unique<WebpImageFrame>(std::move(image), delay));
        const bool go_on = report(progress_cmd::progress, m_progress);
        ++m_progress;
        if (!go_on)
            return false;
    }
    if (!m_size.isValid() && !m_frames.empty())
        m_size = m_frames.front()->image.size();

    m_total = 2 * frameCount();
    bool result = true;
    if (m_callback) {
        if (!m_callback(progress_cmd::set_range, m_total))
            return false;
        result = m_callback(progress_cmd::progress, m_progress);
    }
    return result && frameCount() >= 2;
}

bool TCVWebpImage::processFrames(const std::function<QImage(const QImage &)> &draw)
{
    m_pool.start(static_cast<size_t>(worker_count()));
    for (auto &frame : m_frames) {
        // Each task owns its frame; the list itself is not touched while they run. A task that
        // throws leaves its frame as it was and its exception in the dropped future.
        m_pool.enqueue([target = frame.get(), &draw] { target->image = draw(target->image); });
    }
    m_pool.stop();
    return report(progress_cmd::progress, m_progress);
}

bool TCVWebpImage::convertFormat(const QColor &background)
{
    return processFrames([background](const QImage &frame) {
        QImage result = canvas(frame.size(), background);
        QPainter painter(&result);
        painter.drawImage(0, 0, frame);
        return result;
    });
}

bool TCVWebpImage::applyCentered(const QSize &size, const QColor &background)
{
    if (size.isEmpty())
        return false;
    return processFrames([size, background](const QImage &frame) {
        QImage result = canvas(size, background);
        QPainter painter(&result);
        painter.drawImage((size.width() - frame.width()) / 2, (size.height() - frame.height()) / 2, frame);
        return result;
    });
}

bool TCVWebpImage::applyScaledown(const QSize &size, const QColor &background)
{
    if (size.isEmpty())
        return false;
    return processFrames([size, background](const QImage &frame) {
        QImage result = canvas(size, background);
        const double longest = std::max(frame.width(), frame.height());
        if (longest <= 0)
            return result;
        const double width = size.width() * frame.width() / longest;
        const double height = size.height() * frame.height() / longest;
        QPainter painter(&result);
        smooth(painter);
        painter.drawImage(QRectF(std::trunc((size.width() - width) / 2), std::trunc((size.height() - height) / 2),
                                 width, height),
                          frame);
        return result;
    });
}

bool TCVWebpImage::doCropPreprocess(const QSize &scaledSize, const QRect &crop, const QColor &background)
{
    if (crop.isEmpty() || scaledSize.isEmpty())
        return false;
    return processFrames([scaledSize, crop, background](const QImage &frame) {
        QImage result = canvas(crop.size(), background);
        QPainter painter(&result);
        smooth(painter);
        painter.translate(-crop.topLeft());
        painter.drawImage(QRect(QPoint(0, 0), frame.size().scaled(scaledSize, Qt::KeepAspectRatio)), frame);
        return result;
    });
}

void TCVWebpImage::encodeTo(QByteArray &out)
{
    WebPAnimEncoderOptions animation;
    if (!WebPAnimEncoderOptionsInit(&animation))
        throw SaveError("WebPAnimEncoderOptionsInit fails");
    WebPConfig config;
    if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, 75))
        throw SaveError("WebPConfigInit fails");
    Picture picture;

    config.lossless = 0;
    config.quality = static_cast<float>(m_quality);
    config.method = 3;
    config.sns_strength = 0;
    config.filter_strength = 0;
    config.filter_sharpness = 0;
    config.filter_type = 0;
    config.autofilter = 0;
    config.thread_level = 1;
    if (!WebPValidateConfig(&config))
        throw SaveError("WebPValidateConfig fails");

    if (m_frames.empty())
        throw SaveError("no frames");
    const QSize first = m_frames.front()->image.size();
    picture.picture.use_argb = 1;
    picture.picture.width = first.width();
    picture.picture.height = first.height();
    if (!WebPPictureAlloc(&picture.picture))
        throw SaveError("WebPPictureAlloc fails");

    animation.minimize_size = 0;
    animation.kmin = 3;
    animation.kmax = 5;
    std::unique_ptr<WebPAnimEncoder, EncoderDelete> encoder(
        WebPAnimEncoderNew(first.width(), first.height(), &animation));
    if (!encoder)
        throw SaveError("WebPAnimEncoderNew fails");

    int timestamp = 0;
    for (const auto &frame : m_frames) {
        if (!report(progress_cmd::progress, m_progress))
            throw SaveError("user interrupted");
        ++m_progress;
        fill_picture(picture.picture, frame->image);
        if (!WebPAnimEncoderAdd(encoder.get(), &picture.picture, timestamp, &config))
            throw SaveError("WebPAnimEncoderAdd fails");
        timestamp += frame->delay;
    }
    if (!WebPAnimEncoderAdd(encoder.get(), nullptr, timestamp, nullptr))
        throw SaveError("WebPAnimEncoderAdd fails");
    if (!report(progress_cmd::progress, m_progress))
        throw SaveError("user interrupted");

    Data assembled;
    if (!WebPAnimEncoderAssemble(encoder.get(), &assembled.data))
        throw SaveError("WebPAnimEncoderAssemble fails");

    Data relooped;
    const WebPData *result = &assembled.data;
    // A negative count keeps the encoder's default: endless looping.
    if (m_loopCount >= 0) {
        std::unique_ptr<WebPMux, MuxDelete> mux(WebPMuxCreate(&assembled.data, 1));
        if (!mux)
            throw SaveError("WebPMuxCreate fails");
        uint32_t features = 0;
        if (WebPMuxGetFeatures(mux.get(), &features) != WEBP_MUX_OK)
            throw SaveError("WebPMuxGetFeatures fails");
        if (!(features & ANIMATION_FLAG))
            throw SaveError("WebPMuxGetFeatures reports no ANIMATION_FLAG");
        WebPMuxAnimParams params;
        if (WebPMuxGetAnimationParams(mux.get(), &params) != WEBP_MUX_OK)
            throw SaveError("WebPMuxGetAnimationParams fails");
        params.loop_count = m_loopCount >= 2 ? m_loopCount : 1;
        if (WebPMuxSetAnimationParams(mux.get(), &params) != WEBP_MUX_OK)
            throw SaveError("WebPMuxSetAnimationParams fails");
        if (WebPMuxAssemble(mux.get(), &relooped.data) != WEBP_MUX_OK)
            throw SaveError("WebPMuxAssemble fails");
        result = &relooped.data;
    }

    out = QByteArray(reinterpret_cast<const char *>(result->bytes), static_cast<qsizetype>(result->size));
    // Mark the extended header as carrying alpha, so readers keep transparent backgrounds.
    if (out.size() >= 21 && std::memcmp(out.constData() + 12, "VP8X", 4) == 0)
        out[20] = static_cast<char>(out[20] | 0x10);
}

bool TCVWebpImage::save(const std::string &path)
{
    bool result = false;
    try {
        if (!report(progress_cmd::progress, m_progress))
            throw SaveError("user interrupted");
        if (path.empty())
            throw SaveError("invalid filename");

        QByteArray data;
        encodeTo(data);

        // Written beside the target and moved over it only when complete, so a failed write
        // never leaves a truncated file in place of the previous one.
        QSaveFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw SaveError("Opening file for writing failed");
        result = !data.isEmpty() && file.write(data) == data.size() && file.commit();
    } catch (const std::exception &) {
        return false;
    }
    if (!m_callback || !result)
        return result;
    return m_callback(progress_cmd::finished, m_total);
}
