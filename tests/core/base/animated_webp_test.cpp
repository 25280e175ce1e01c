#include "core/base/util/webp_image.h"
#include "core/base/util/webp_image_utils.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include <QBuffer>
#include <QPainter>
#include <gtest/gtest.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include "support/test_support.h"

using TCVWebpImageUtils::progress_cmd;

namespace {

const QColor kColours[] = {QColor(220, 20, 20), QColor(20, 200, 20), QColor(20, 20, 220), QColor(200, 200, 20)};

// Frame i is drawn by paint(image, i) on a transparent canvas.
QByteArray make_animation(QSize size, const std::vector<int> &delays, int loop_count,
                          const std::function<void(QImage &, int)> &paint)
{
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    options.anim_params.loop_count = loop_count;
    WebPAnimEncoder *encoder = WebPAnimEncoderNew(size.width(), size.height(), &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    int timestamp = 0;
    for (size_t i = 0; i < delays.size(); ++i) {
        QImage frame(size, QImage::Format_ARGB32);
        frame.fill(Qt::transparent);
        paint(frame, static_cast<int>(i));
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = size.width();
        picture.height = size.height();
        WebPPictureAlloc(&picture);
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(picture.argb + y * picture.argb_stride, frame.constScanLine(y), size.width() * 4);
        EXPECT_TRUE(WebPAnimEncoderAdd(encoder, &picture, timestamp, &config));
        WebPPictureFree(&picture);
        timestamp += delays[i];
    }
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    EXPECT_TRUE(WebPAnimEncoderAssemble(encoder, &data));
    QByteArray bytes(reinterpret_cast<const char *>(data.bytes), static_cast<qsizetype>(data.size));
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return bytes;
}

// Solid frames of distinct colours, so the encoder merges none of them.
QByteArray solid_animation(QSize size, const std::vector<int> &delays, int loop_count = 0)
{
    return make_animation(size, delays, loop_count, [](QImage &frame, int i) { frame.fill(kColours[i % 4]); });
}

struct Decoded {
    QSize size;
    int loop_count = -1;
    std::vector<QImage> frames;
    std::vector<int> end_times;
};

Decoded decode(const QByteArray &bytes)
{
    Decoded result;
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_BGRA;
    const WebPData data{reinterpret_cast<const uint8_t *>(bytes.constData()), static_cast<size_t>(bytes.size())};
    WebPAnimDecoder *decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder)
        return result;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    result.size = QSize(static_cast<int>(info.canvas_width), static_cast<int>(info.canvas_height));
    result.loop_count = static_cast<int>(info.loop_count);
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t *pixels = nullptr;
        int timestamp = 0;
        WebPAnimDecoderGetNext(decoder, &pixels, &timestamp);
        result.frames.push_back(
            QImage(pixels, result.size.width(), result.size.height(), QImage::Format_ARGB32).copy());
        result.end_times.push_back(timestamp);
    }
    WebPAnimDecoderDelete(decoder);
    return result;
}

Decoded decode_file(const std::filesystem::path &path)
{
    const std::string bytes = testsupport::read_file(path);
    return decode(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

bool near(QColor actual, QColor expected)
{
    return actual.alpha() == expected.alpha() && std::abs(actual.red() - expected.red()) < 24 &&
           std::abs(actual.green() - expected.green()) < 24 && std::abs(actual.blue() - expected.blue()) < 24;
}

} // namespace

TEST(AnimatedWebp, LoadsFramesDelaysAndLoopCount)
{
    QByteArray bytes = solid_animation(QSize(40, 30), {100, 50, 200}, 5);
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    buffer.seek(10); // load reads from the start whatever the position

    TCVWebpImage image(80);
    ASSERT_TRUE(image.load(buffer));
    EXPECT_EQ(image.size(), QSize(40, 30));
    EXPECT_EQ(image.loopCount(), 5);
    ASSERT_EQ(image.frameCount(), 3);
    const int delays[] = {100, 50, 200};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(image.frame(i).delay, delays[i]);
        EXPECT_EQ(image.frame(i).image.size(), QSize(40, 30));
        EXPECT_EQ(image.frame(i).image.pixelColor(20, 15), kColours[i]);
    }
}

TEST(AnimatedWebp, StillImagesAndSingleFramesAreRefused)
{
    testsupport::TempDir dir;
    const std::string out = (dir / "out.webp").string();

    QByteArray single = solid_animation(QSize(20, 20), {100});
    QImage still(20, 20, QImage::Format_ARGB32);
    still.fill(Qt::red);
    uint8_t *encoded = nullptr;
    const size_t encoded_size = WebPEncodeBGRA(still.constBits(), 20, 20, still.bytesPerLine(), 80, &encoded);
    QByteArray stillBytes(reinterpret_cast<const char *>(encoded), static_cast<qsizetype>(encoded_size));
    WebPFree(encoded);
    QByteArray png;
    {
        QBuffer pngBuffer(&png);
        pngBuffer.open(QIODevice::WriteOnly);
        still.save(&pngBuffer, "PNG");
    }
    QByteArray garbage("RIFF\x10\0\0\0WEBPnonsense", 20);

    for (QByteArray *input : {&single, &stillBytes, &png, &garbage}) {
        QBuffer buffer(input);
        buffer.open(QIODevice::ReadOnly);
        TCVWebpImage image(80);
        EXPECT_FALSE(image.load(buffer));
        EXPECT_FALSE(TCVWebpImageUtils::scale_to_key(buffer, out, 72, Qt::transparent, 80));
        EXPECT_FALSE(TCVWebpImageUtils::crop(buffer, out, QSize(10, 10), QRect(0, 0, 5, 5), Qt::transparent, 80));
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST(AnimatedWebp, ScaleToKeyFitsEachSourceSize)
{
    struct Case {
        QSize source;
        int canvas;
        QRect placed; // where the opaque frame lands on the output canvas
    };
    const Case cases[] = {
        {QSize(144, 144), 144, QRect(0, 0, 144, 144)}, // converted only
        {QSize(100, 100), 72, QRect(0, 0, 72, 72)},
        {QSize(300, 300), 144, QRect(0, 0, 144, 144)},
        {QSize(60, 40), 72, QRect(6, 16, 60, 40)},     // centred unscaled
        {QSize(200, 100), 144, QRect(0, 36, 144, 72)}, // scaled into the double key
        {QSize(100, 50), 72, QRect(0, 18, 72, 36)},
    };
    testsupport::TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.width() << "x" << c.source.height());
        QByteArray bytes = solid_animation(c.source, {100, 100});
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const auto out = dir / "key.webp";
        ASSERT_TRUE(TCVWebpImageUtils::scale_to_key(buffer, out.string(), 72, Qt::transparent, 80));

        const Decoded decoded = decode_file(out);
        ASSERT_EQ(decoded.frames.size(), 2u);
        EXPECT_EQ(decoded.size, QSize(c.canvas, c.canvas));
        for (int i = 0; i < 2; ++i) {
            const QImage &frame = decoded.frames[static_cast<size_t>(i)];
            const QRect inner = c.placed.adjusted(2, 2, -2, -2);
            for (QPoint p : {inner.topLeft(), inner.bottomRight(), inner.center()})
                EXPECT_TRUE(near(frame.pixelColor(p), kColours[i])) << p.x() << "," << p.y();
            for (QPoint p : {c.placed.topLeft() - QPoint(2, 2), c.placed.bottomRight() + QPoint(2, 2)}) {
                if (frame.rect().contains(p)) {
                    EXPECT_EQ(frame.pixelColor(p).alpha(), 0) << p.x() << "," << p.y();
                }
            }
        }
    }
}

TEST(AnimatedWebp, SaveKeepsTimingLoopCountAndMarksAlpha)
{
    struct Case {
        int input_loops;
        int written_loops; // 0 is endless in the container
    };
    testsupport::TempDir dir;
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{5, 5}}) {
        QByteArray bytes = solid_animation(QSize(72, 72), {100, 50, 200}, c.input_loops);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const auto out = dir / "loops.webp";
        ASSERT_TRUE(TCVWebpImageUtils::scale_to_key(buffer, out.string(), 72, QColor(0, 0, 0, 0), 80));
        const Decoded decoded = decode_file(out);
        EXPECT_EQ(decoded.loop_count, c.written_loops) << c.input_loops;
        EXPECT_EQ(decoded.end_times, (std::vector<int>{100, 150, 350}));
        const std::string raw = testsupport::read_file(out);
        ASSERT_GE(raw.size(), 21u);
        EXPECT_EQ(raw.substr(12, 4), "VP8X");
        EXPECT_TRUE(raw[20] & 0x10);
    }
}

TEST(AnimatedWebp, CropCutsTheRectangleOutOfTheScaledAnimation)
{
    // Left half red, right half blue; scaled to 100 x 50 the halves meet at x = 50.
    QByteArray bytes = make_animation(QSize(200, 100), {80, 80}, 0, [](QImage &frame, int i) {
        QPainter painter(&frame);
        painter.fillRect(0, 0, 100, 100, i == 0 ? QColor(Qt::red) : QColor(Qt::darkRed));
        painter.fillRect(100, 0, 100, 100, Qt::blue);
    });
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    testsupport::TempDir dir;
    const auto out = dir / "crop.webp";
    ASSERT_TRUE(TCVWebpImageUtils::crop(buffer, out.string(), QSize(100, 100), QRect(30, 5, 40, 20),
                                        QColor(0, 255, 0), 80));
    const Decoded decoded = decode_file(out);
    ASSERT_EQ(decoded.frames.size(), 2u);
    EXPECT_EQ(decoded.size, QSize(40, 20));
    EXPECT_TRUE(near(decoded.frames[0].pixelColor(5, 10), Qt::red));
    EXPECT_TRUE(near(decoded.frames[0].pixelColor(35, 10), Qt::blue));
    EXPECT_TRUE(near(decoded.frames[1].pixelColor(5, 10), Qt::darkRed));

    // Below the scaled frame (50 high) lies the background colour.
    buffer.seek(0);
    ASSERT_TRUE(TCVWebpImageUtils::crop(buffer, out.string(), QSize(100, 100), QRect(30, 40, 40, 20),
                                        QColor(0, 255, 0), 80));
    EXPECT_TRUE(near(decode_file(out).frames[0].pixelColor(20, 15), QColor(0, 255, 0)));

    EXPECT_FALSE(TCVWebpImageUtils::crop(buffer, out.string(), QSize(100, 100), QRect(0, 0, 0, 0), Qt::white, 80));
}

TEST(AnimatedWebp, ReportsProgressInOrder)
{
    QByteArray bytes = solid_animation(QSize(144, 144), {100, 100, 100});
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    testsupport::TempDir dir;
    std::vector<std::pair<progress_cmd, int>> calls;
    ASSERT_TRUE(TCVWebpImageUtils::scale_to_key(buffer, (dir / "p.webp").string(), 72, Qt::transparent, 80,
                                                [&](progress_cmd command, int value) {
                                                    calls.emplace_back(command, value);
                                                    return true;
                                                }));
    using P = std::pair<progress_cmd, int>;
    const std::vector<P> expected = {
        {progress_cmd::set_range, 6}, {progress_cmd::progress, 0}, // load
        {progress_cmd::progress, 0},  {progress_cmd::progress, 1}, {progress_cmd::progress, 2},
        {progress_cmd::set_range, 6}, {progress_cmd::progress, 3},
        {progress_cmd::progress, 3}, // the processing step
        {progress_cmd::progress, 3}, // save
        {progress_cmd::progress, 3},  {progress_cmd::progress, 4}, {progress_cmd::progress, 5},
        {progress_cmd::progress, 6},  {progress_cmd::finished, 6},
    };
    EXPECT_EQ(calls, expected);
}

TEST(AnimatedWebp, CancellingAtAnyCallFailsAndWritesNoFileBeforeTheEnd)
{
    QByteArray bytes = solid_animation(QSize(100, 100), {100, 100});
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    testsupport::TempDir dir;
    const auto out = dir / "cancel.webp";

    int total_calls = 0;
    ASSERT_TRUE(TCVWebpImageUtils::scale_to_key(buffer, out.string(), 72, Qt::transparent, 80, [&](progress_cmd, int) {
        ++total_calls;
        return true;
    }));
    std::filesystem::remove(out);

    for (int cancel_at = 0; cancel_at < total_calls; ++cancel_at) {
        int calls = 0;
        EXPECT_FALSE(TCVWebpImageUtils::scale_to_key(buffer, out.string(), 72, Qt::transparent, 80,
                                                     [&](progress_cmd, int) { return calls++ != cancel_at; }))
            << cancel_at;
        // Only a "no" to the final call comes after the file was written.
        EXPECT_EQ(std::filesystem::exists(out), cancel_at == total_calls - 1) << cancel_at;
        std::filesystem::remove(out);
    }
}

TEST(AnimatedWebp, UnwritableOrEmptyOutputPathFails)
{
    QByteArray bytes = solid_animation(QSize(72, 72), {100, 100});
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    testsupport::TempDir dir;
    EXPECT_FALSE(TCVWebpImageUtils::scale_to_key(buffer, "", 72, Qt::transparent, 80));
    EXPECT_FALSE(TCVWebpImageUtils::scale_to_key(buffer, (dir / "missing" / "out.webp").string(), 72,
                                                 Qt::transparent, 80));
    EXPECT_FALSE(TCVWebpImageUtils::scale_to_key(buffer, dir.path().string(), 72, Qt::transparent, 80));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));

    // A save stopped before writing leaves an earlier file as it was.
    const auto existing = dir / "existing.webp";
    testsupport::write_file(existing, "previous");
    EXPECT_FALSE(TCVWebpImageUtils::scale_to_key(buffer, existing.string(), 72, Qt::transparent, 80,
                                                 [](progress_cmd command, int value) {
                                                     return !(command == progress_cmd::progress && value == 3);
                                                 }));
    EXPECT_EQ(testsupport::read_file(existing), "previous");
}
