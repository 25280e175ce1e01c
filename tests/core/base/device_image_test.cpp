#include "core/base/util/device_image.h"
#include "core/base/util/device_image_data_url.h"

#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include <QBuffer>
#include <QDataStream>
#include <QPixmap>

#include <gtest/gtest.h>
#include <liblzf/lzf.h>
#include <lz4.h>
#include <turbojpeg.h>

#include "platform/lzfse.h"

namespace {

// A key-sized picture with gradients, hard edges, a half-transparent and a transparent area.
QImage sample_image(int width = 72, int height = 72)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int alpha = x < width / 4 && y < height / 4 ? 128 : (x >= width - 8 && y >= height - 8 ? 0 : 255);
            image.setPixel(x, y, qRgba(x * 255 / width, y * 255 / height, (x / 9 + y / 9) % 2 ? 230 : 20, alpha));
        }
    }
    return image;
}

std::uint32_t be(const QByteArray &bytes, int offset, int size)
{
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i)
        v = v << 8 | std::uint8_t(bytes[offset + i]);
    return v;
}

std::uint32_t le(const QByteArray &bytes, int offset, int size)
{
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = v << 8 | std::uint8_t(bytes[offset + i]);
    return v;
}

// Largest difference of any channel of any pixel; both images in the same format and size.
int max_channel_error(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return 1000;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return worst;
}

// Independent decoders: Qt's image readers, liblzf, liblz4 and the LZFSE decoder.
QImage read_with_qt(const QByteArray &bytes, const char *format)
{
    return QImage::fromData(bytes, format);
}

QImage read_raw_pixels(const QByteArray &bytes)
{
    if (bytes.size() < 18)
        return {};
    const int width = int(be(bytes, 8, 2));
    const int height = int(be(bytes, 10, 2));
    const int row = int(be(bytes, 12, 2));
    const std::uint32_t length = be(bytes, 14, 4);
    if (row != 4 * width || length != std::uint32_t(bytes.size() - 18))
        return {};
    const bool opaque = bytes.mid(4, 4) == "x888";
    QImage image(width, height, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    const auto *src = reinterpret_cast<const std::uint8_t *>(bytes.constData() + 18);
    auto *dst = image.bits();
    const std::size_t raw = std::size_t(row) * std::size_t(height);
    std::size_t n = 0;
    const QByteArray tag = bytes.left(4);
    if (tag == "LZFx")
        n = lzf_decompress(src, length, dst, unsigned(raw));
    else if (tag == "LZFy")
        n = tcv::platform::lzfse_decode_buffer(dst, raw, src, length);
    else if (tag == "LZFz")
        n = std::size_t(std::max(0, LZ4_decompress_safe(reinterpret_cast<const char *>(src),
                                                        reinterpret_cast<char *>(dst), int(length), int(raw))));
    return n == raw ? image : QImage();
}

QImage read_pixmap_stream(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    QPixmap pixmap;
    stream >> pixmap;
    return stream.status() == QDataStream::Ok ? pixmap.toImage() : QImage();
}

struct RoundTrip {
    const char *name;
    unsigned format;
    unsigned layout;
    std::function<QImage(const QByteArray &)> decode;
    // What the device should see, in the format the comparison uses.
    std::function<QImage(const QImage &)> expected;
    std::function<QImage(const QImage &)> compared_as;
    int tolerance;
};

QImage as(const QImage &image, QImage::Format format)
{
    return image.convertToFormat(format);
}

TEST(DeviceImageTest, EveryFormatRoundTripsThroughAnIndependentDecoder)
{
    using F = QImage::Format;
    auto via = [](F first, F then) { return [=](const QImage &i) { return as(as(i, first), then); }; };
    auto in = [](F f) { return [=](const QImage &i) { return as(i, f); }; };
    const std::vector<RoundTrip> cases = {
        {"BMP", 0, 1, [](auto &b) { return read_with_qt(b, "BMP"); }, via(F::Format_BGR888, F::Format_RGB32), in(F::Format_RGB32), 0},
        // Readers widen 5-bit channels in different ways; compare at 5-6-5 precision.
        {"BMP565", 1, 1, [](auto &b) { return read_with_qt(b, "BMP"); }, in(F::Format_RGB16), in(F::Format_RGB16), 0},
        {"JPG", 2, 95, [](auto &b) { return read_with_qt(b, "JPG"); }, in(F::Format_RGB32), in(F::Format_RGB32), 24},
        {"PNG", 3, 1, [](auto &b) { return read_with_qt(b, "PNG"); }, in(F::Format_ARGB32), in(F::Format_ARGB32), 0},
        {"LZFx alpha", 4, 0, read_raw_pixels, in(F::Format_ARGB32), in(F::Format_ARGB32), 0},
        {"LZFx opaque", 4, 1, read_raw_pixels, in(F::Format_RGB32), in(F::Format_RGB32), 0},
        {"LZFy alpha", 5, 0, read_raw_pixels, in(F::Format_ARGB32), in(F::Format_ARGB32), 0},
        {"LZFy opaque", 5, 1, read_raw_pixels, in(F::Format_RGB32), in(F::Format_RGB32), 0},
        {"LZFz alpha", 6, 0, read_raw_pixels, in(F::Format_ARGB32), in(F::Format_ARGB32), 0},
        {"LZFz opaque", 6, 1, read_raw_pixels, in(F::Format_RGB32), in(F::Format_RGB32), 0},
        // A pixmap holds premultiplied pixels.
        {"PxMp", 7, 1, read_pixmap_stream, via(F::Format_ARGB32_Premultiplied, F::Format_ARGB32), in(F::Format_ARGB32), 0},
    };
    const QImage source = sample_image();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The JPEG case uses the layout column as its quality.
        const unsigned quality = c.format == 2 ? c.layout : 80;
        QByteArray output = "stale";
        ASSERT_TRUE(tcv::encode_device_image(source, c.format, quality, c.layout, output));
        const QImage decoded = c.decode(output);
        ASSERT_FALSE(decoded.isNull());
        EXPECT_LE(max_channel_error(c.compared_as(decoded), c.compared_as(c.expected(source))), c.tolerance);

        // The moved-in form gives the same bytes, also when no conversion is needed.
        QByteArray moved;
        ASSERT_TRUE(tcv::encode_device_image(source.copy(), c.format, quality, c.layout, moved));
        EXPECT_EQ(moved, output);
        ASSERT_TRUE(tcv::encode_device_image(c.expected(source), c.format, quality, c.layout, moved));
        EXPECT_EQ(moved, output);
    }
    EXPECT_EQ(source, sample_image()) << "the copying form must leave the caller's image alone";
}

// Units encode on their own communication threads.
TEST(DeviceImageTest, WorkerThreadGivesTheSameBytes)
{
    const QImage image = sample_image();
    for (unsigned format = 0; format < tcv::device_image_format_count; ++format) {
        QByteArray here, there;
        bool ok = false;
        ASSERT_TRUE(tcv::encode_device_image(image, format, 90, 1, here));
        std::thread([&] { ok = tcv::encode_device_image(image, format, 90, 1, there); }).join();
        EXPECT_TRUE(ok) << format;
        EXPECT_EQ(there, here) << format;
    }
}

TEST(DeviceImageTest, UnknownFormatFailsWithEmptyOutput)
{
    for (unsigned format : {8u, 0xFFFFFFFFu}) {
        QByteArray output = "stale";
        EXPECT_FALSE(tcv::encode_device_image(sample_image(), format, 90, 1, output));
        EXPECT_TRUE(output.isEmpty());
    }
}

TEST(DeviceImageTest, BitmapHeadersAndRowOrder)
{
    QByteArray bmp;
    ASSERT_TRUE(tcv::encode_device_image(sample_image(), 0, 0, 1, bmp));
    ASSERT_EQ(bmp.size(), 15606);
    EXPECT_EQ(bmp.left(2), "BM");
    EXPECT_EQ(le(bmp, 2, 4), 15606u);
    EXPECT_EQ(le(bmp, 6, 4), 0u);
    EXPECT_EQ(le(bmp, 10, 4), 54u);
    EXPECT_EQ(le(bmp, 14, 4), 40u);
    EXPECT_EQ(le(bmp, 18, 4), 72u);
    EXPECT_EQ(le(bmp, 22, 4), 72u);
    EXPECT_EQ(le(bmp, 26, 2), 1u);
    EXPECT_EQ(le(bmp, 28, 2), 24u);
    for (int offset = 30; offset < 54; offset += 4)
        EXPECT_EQ(le(bmp, offset, 4), 0u) << offset;
    // The first data row is the image's bottom row, blue first.
    const QImage bottom = sample_image().convertToFormat(QImage::Format_BGR888);
    EXPECT_EQ(bmp.mid(54, 72 * 3), QByteArray(reinterpret_cast<const char *>(bottom.constScanLine(71)), 72 * 3));

    QByteArray small;
    ASSERT_TRUE(tcv::encode_device_image(sample_image(3, 2), 1, 0, 1, small));
    ASSERT_EQ(small.size(), 82);
    EXPECT_EQ(le(small, 2, 4), 82u);
    EXPECT_EQ(le(small, 10, 4), 66u);
    EXPECT_EQ(le(small, 18, 4), 3u);
    EXPECT_EQ(le(small, 22, 4), 2u);
    EXPECT_EQ(le(small, 28, 2), 16u);
    EXPECT_EQ(le(small, 30, 4), 3u);
    EXPECT_EQ(le(small, 34, 4), 16u); // 2 rows of stride 8
    EXPECT_EQ(le(small, 38, 4), 2835u);
    EXPECT_EQ(le(small, 42, 4), 2835u);
    EXPECT_EQ(le(small, 54, 4), 0xF800u);
    EXPECT_EQ(le(small, 58, 4), 0x07E0u);
    EXPECT_EQ(le(small, 62, 4), 0x001Fu);
    const QImage decoded = QImage::fromData(small, "BMP");
    ASSERT_EQ(decoded.size(), QSize(3, 2));
    EXPECT_EQ(max_channel_error(decoded.convertToFormat(QImage::Format_RGB16),
                                sample_image(3, 2).convertToFormat(QImage::Format_RGB16)), 0);

    // A bitmap of no rows is its header alone.
    QByteArray empty;
    ASSERT_TRUE(tcv::encode_device_image(QImage(4, 0, QImage::Format_RGB32), 0, 0, 1, empty));
    EXPECT_EQ(empty.size(), 54);
}

// Quantisation tables and sampling factors of a baseline JPEG.
struct JpegInfo {
    bool baseline = false;
    std::vector<int> sampling;  // per component, 0x11 for 4:4:4
    std::vector<int> luma_table; // the first quantisation table, 64 values
};

JpegInfo inspect_jpeg(const QByteArray &jpeg)
{
    JpegInfo info;
    int i = 2;
    while (i + 4 <= jpeg.size() && std::uint8_t(jpeg[i]) == 0xFF) {
        const int marker = std::uint8_t(jpeg[i + 1]);
        const int length = int(be(jpeg, i + 2, 2));
        if (marker == 0xDB && info.luma_table.empty()) {
            for (int k = 0; k < 64; ++k)
                info.luma_table.push_back(std::uint8_t(jpeg[i + 5 + k]));
        } else if (marker == 0xC0) {
            info.baseline = true;
            const int components = std::uint8_t(jpeg[i + 9]);
            for (int k = 0; k < components; ++k)
                info.sampling.push_back(std::uint8_t(jpeg[i + 11 + 3 * k]));
        } else if (marker == 0xDA) {
            break;
        }
        i += 2 + length;
    }
    return info;
}

TEST(DeviceImageTest, JpegQualityAndCompressorReuse)
{
    const QImage image = sample_image(96, 96);
    QByteArray q95, q100, q101, q250;
    ASSERT_TRUE(tcv::encode_device_image(image, 2, 95, 1, q95));
    ASSERT_TRUE(tcv::encode_device_image(image, 2, 100, 1, q100));
    ASSERT_TRUE(tcv::encode_device_image(image, 2, 101, 1, q101));
    ASSERT_TRUE(tcv::encode_device_image(image, 2, 250, 1, q250));
    EXPECT_EQ(q101, q95);
    EXPECT_EQ(q250, q95);
    EXPECT_NE(q100, q95);

    const JpegInfo best = inspect_jpeg(q100);
    EXPECT_TRUE(best.baseline);
    EXPECT_EQ(best.sampling, std::vector<int>({0x11, 0x11, 0x11}));
    EXPECT_EQ(best.luma_table, std::vector<int>(64, 1));
    EXPECT_EQ(inspect_jpeg(q95).luma_table.at(0), 2); // 16 scaled to 10 %, rounded

    // A caller's compressor gives the same bytes and survives the calls.
    tjhandle compressor = tjInitCompress();
    ASSERT_NE(compressor, nullptr);
    for (int round = 0; round < 2; ++round) {
        QByteArray reused;
        ASSERT_TRUE(tcv::encode_device_image(image, 2, 95, 1, reused, compressor));
        EXPECT_EQ(reused, q95);
    }
    EXPECT_EQ(tjDestroy(compressor), 0);

    QByteArray output = "stale";
    EXPECT_FALSE(tcv::encode_device_image(QImage(), 2, 90, 1, output));
    EXPECT_TRUE(output.isEmpty());
}

TEST(DeviceImageTest, RawPixelHeaderAndContexts)
{
    const QImage image = sample_image(144, 144);
    std::vector<std::uint64_t> lz4_state(std::size_t(LZ4_sizeofState()) / 8 + 1);
    std::vector<std::uint64_t> scratch(tcv::platform::lzfse_encode_scratch_size() / 8 + 1);
    const std::vector<std::pair<unsigned, void *>> contexts = {{4, nullptr}, {5, scratch.data()}, {6, lz4_state.data()}};
    for (const auto &[format, context] : contexts) {
        for (unsigned layout : {0u, 1u, 0x100u, 0x101u}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " layout " << layout);
            QByteArray plain, with_context;
            ASSERT_TRUE(tcv::encode_device_image(image, format, 0, layout, plain));
            ASSERT_TRUE(tcv::encode_device_image(image, format, 0, layout, with_context, context));
            EXPECT_EQ(with_context, plain);
            EXPECT_EQ(plain.left(4), QByteArray("LZF") + char("xyz"[format - 4]));
            EXPECT_EQ(plain.mid(4, 4), (layout & 0xFF) ? "x888" : "8888");
            EXPECT_EQ(be(plain, 8, 2), 144u);
            EXPECT_EQ(be(plain, 10, 2), 144u);
            EXPECT_EQ(be(plain, 12, 2), 576u);
            EXPECT_EQ(be(plain, 14, 4), std::uint32_t(plain.size() - 18));
        }
    }
}

TEST(DeviceImageTest, RawPixelFormatsRefuseWhatTheHeaderCannotHold)
{
    // 16384 pixels make a row of 65536 bytes, one more than the 16-bit field holds.
    auto black = [](int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::black);
        return image;
    };
    const QImage wide = black(16384, 1);
    const QImage tall = black(1, 65536);
    for (unsigned format : {4u, 5u, 6u}) {
        for (const QImage &image : {wide, tall}) {
            QByteArray output = "stale";
            EXPECT_FALSE(tcv::encode_device_image(image, format, 0, 1, output)) << format;
            EXPECT_TRUE(output.isEmpty());
        }
        QByteArray widest;
        EXPECT_TRUE(tcv::encode_device_image(black(16383, 1), format, 0, 1, widest));
        QByteArray nothing = "stale";
        EXPECT_FALSE(tcv::encode_device_image(QImage(), format, 0, 1, nothing));
        EXPECT_TRUE(nothing.isEmpty());
    }
}

TEST(DeviceImageTest, FormatFromName)
{
    const std::vector<std::pair<const char *, std::int32_t>> cases = {
        {"BMP", 0},   {"BMP565", 1}, {"BMP5xyz", 1}, {"JPG", 2},     {"PNG", 3},
        {"LZFx", 4},  {"LZFy", 5},   {"LZFz", 6},    {"LZFz-lz4", 6}, {"PxMp", 7},
        {"PxMpX", 7}, {"BMPX", -1},  {"BMP ", -1},   {"JPEG", -1},   {"PNGs", -1},
        {"bmp", -1},  {"LZF", -1},   {"", -1},       {nullptr, -1},
    };
    for (const auto &[name, code] : cases)
        EXPECT_EQ(tcv::device_image_format_from_name(name), code) << (name ? name : "(null)");
}

TEST(DeviceImageTest, DataUrls)
{
    struct Case {
        QByteArray url;
        QByteArray data;
        QByteArray media_type;
    };
    const std::vector<Case> cases = {
        {"data:,A%20B", "A B", ""},
        {"data:text/plain;base64,SGVsbG8=", "Hello", "text/plain"},
        {"data:;base64,SGk=", "Hi", ""},
        {"data:text/plain;charset=utf-8;base64,SGk=", "Hi", "text/plain"},
        // Not the strict alphabet: the lenient decoder skips what it does not know.
        {"data:text/plain;base64,SGVs\nbG8=", "Hello", "text/plain"},
        {"data:text/plain;base64,SG*Vs#bG8", "Hello", "text/plain"},
        {"data:text/plain;base64,QUJD-RA==", "ABCD", "text/plain"},
        {"data:text/plain;base64,", "", "text/plain"},
        // ";base64" must stand right before the comma.
        {"data:text/plain;base64;x,SGk=", "SGk=", "text/plain"},
        // Escapes that are not two hexadecimal digits stay as they are.
        {"data:text/plain,%41%zz%4", "A%zz%4", "text/plain"},
        {"data:text/plain,a,b", "a,b", "text/plain"},
        {"DATA:,abc", "", ""},
        {"data:text/plain", "", ""},
        {"data:", "", ""},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        const auto [data, media_type] = tcv::decode_data_url(c.url);
        EXPECT_EQ(data, c.data) << c.url.toStdString();
        EXPECT_EQ(media_type, c.media_type) << c.url.toStdString();
    }
}

QByteArray png_bytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(DeviceImageTest, ImageDataUrls)
{
    const QImage image = sample_image(48, 24);
    const QByteArray png = "data:image/png;base64," + png_bytes(image).toBase64();
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="20" height="10" fill="red"/></svg>)";

    const auto [decoded, media_type] = tcv::decode_image_data_url(png);
    EXPECT_EQ(media_type, "image/png");
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32), image);
    EXPECT_EQ(tcv::decode_image_data_url(png, QSize(12, 6)).image.size(), QSize(12, 6));
    EXPECT_EQ(tcv::decode_image_data_url(png, QSize(-1, 6)).image.size(), QSize(48, 24));

    const auto with_charset = tcv::decode_image_data_url("data:image/svg+xml;charset=utf-8;base64," + svg.toBase64());
    EXPECT_EQ(with_charset.media_type, "image/svg+xml");
    EXPECT_EQ(with_charset.image.size(), QSize(20, 10));
    const auto percent = tcv::decode_image_data_url("data:image/svg+xml," + svg.toPercentEncoding());
    EXPECT_EQ(percent.image.size(), QSize(20, 10));

    for (const QByteArray &bad : {QByteArray("data:image/png;base64,") + QByteArray("not an image").toBase64(),
                                  QByteArray("data:image/png;base64,"), QByteArray("data:text/plain;base64,") + png_bytes(image).toBase64(),
                                  QByteArray("data:image/png")}) {
        const auto result = tcv::decode_image_data_url(bad);
        EXPECT_TRUE(result.image.isNull()) << bad.left(40).toStdString();
        EXPECT_TRUE(result.media_type.isEmpty());
    }

    EXPECT_TRUE(tcv::image_from_bytes(QByteArray()).isNull());
    EXPECT_TRUE(tcv::image_from_bytes("garbage bytes").isNull());
    QByteArray jpeg;
    ASSERT_TRUE(tcv::encode_device_image(image, 2, 90, 1, jpeg));
    EXPECT_EQ(tcv::image_from_bytes(jpeg).size(), QSize(48, 24));
}

} // namespace
