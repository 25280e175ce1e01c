#include "core/base/util/webp_animation_reader.h"

#include <cstring>

#include <QByteArray>
#include <QIODevice>
#include <QImageReader>

#include <webp/demux.h>

namespace tcv::webp_detail {

namespace {

bool is_webp(const QByteArray &head)
{
    return head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
}

class WebpReader final : public AnimationReader {
public:
    static std::unique_ptr<WebpReader> open(QByteArray data)
    {
        std::unique_ptr<WebpReader> reader(new WebpReader(std::move(data)));
        WebPAnimDecoderOptions options;
        if (!WebPAnimDecoderOptionsInit(&options))
            return nullptr;
        // Memory order B, G, R, A on little-endian machines is QImage's 0xAARRGGBB.
        options.color_mode = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_BGRA : MODE_ARGB;
        options.use_threads = 0;
        const WebPData input{reinterpret_cast<const uint8_t *>(reader->m_data.constData()),
                             static_cast<size_t>(reader->m_data.size())};
        reader->m_decoder = WebPAnimDecoderNew(&input, &options);
        if (!reader->m_decoder || !WebPAnimDecoderGetInfo(reader->m_decoder, &reader->m_info))
            return nullptr;
        return reader;
    }

    ~WebpReader() override { WebPAnimDecoderDelete(m_decoder); }

    bool supportsAnimation() const override { return true; }
    int imageCount() const override { return static_cast<int>(m_info.frame_count); }
    QSize size() const override
    {
        return QSize(static_cast<int>(m_info.canvas_width), static_cast<int>(m_info.canvas_height));
    }
    // The container stores 0 for endless looping.
    int loopCount() const override { return m_info.loop_count == 0 ? -1 : static_cast<int>(m_info.loop_count); }

    bool read(QImage &image, int &delay) override
    {
        if (!WebPAnimDecoderHasMoreFrames(m_decoder))
            return false;
        uint8_t *pixels = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(m_decoder, &pixels, &timestamp))
            return false;
        QImage frame(size(), QImage::Format_ARGB32);
        if (frame.isNull())
            return false;
        const size_t row_bytes = static_cast<size_t>(frame.width()) * 4;
        for (int y = 0; y < frame.height(); ++y)
            std::memcpy(frame.scanLine(y), pixels + row_bytes * static_cast<size_t>(y), row_bytes);
        // The decoder gives the time at which each frame ends.
        delay = timestamp - m_lastTimestamp;
        m_lastTimestamp = timestamp;
        image = std::move(frame);
        return true;
    }

private:
    explicit WebpReader(QByteArray data) : m_data(std::move(data)) {}

    QByteArray m_data; // the decoder reads from these bytes for its whole life
    WebPAnimDecoder *m_decoder = nullptr;
    WebPAnimInfo m_info{};
    int m_lastTimestamp = 0;
};

class QtReader final : public AnimationReader {
public:
    explicit QtReader(QIODevice &device) : m_reader(&device) {}

    bool canRead() const { return m_reader.canRead(); }
    bool supportsAnimation() const override { return m_reader.supportsAnimation(); }
    int imageCount() const override { return m_reader.imageCount(); }
    QSize size() const override { return m_reader.size(); }
    int loopCount() const override { return m_reader.loopCount(); }

    bool read(QImage &image, int &delay) override
    {
        QImage frame;
        if (!m_reader.read(&frame) || frame.isNull())
            return false;
        delay = m_reader.nextImageDelay();
        image = std::move(frame);
        return true;
    }

private:
    QImageReader m_reader;
};

} // namespace

std::unique_ptr<AnimationReader> open_animation_reader(QIODevice &device)
{
    if (!device.isReadable() || (!device.isSequential() && !device.seek(0)))
        return nullptr;
    if (is_webp(device.peek(12)))
        return WebpReader::open(device.readAll());
    auto reader = std::make_unique<QtReader>(device);
    if (!reader->canRead())
        return nullptr;
    return reader;
}

} // namespace tcv::webp_detail
