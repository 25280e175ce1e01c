#include "core/base/util/device_image.h"

#include <array>
#include <climits>
#include <cstring>
#include <vector>

#include <QBuffer>
#include <QDataStream>
#include <QImageWriter>
#include <QPixmap>

#include <liblzf/lzf.h>
#include <lz4.h>
#include <turbojpeg.h>

#include "platform/lzfse.h"

namespace tcv {
namespace {

enum Format : unsigned { bmp = 0, bmp565, jpg, png, lzfx, lzfy, lzfz, pxmp };

constexpr std::size_t raw_header_size = 18;
constexpr unsigned default_jpeg_quality = 95;

QImage converted(QImage image, QImage::Format format)
{
    if (image.format() == format)
        return image;
    return std::move(image).convertToFormat(format);
}

uchar *bytes(QByteArray &array)
{
    return reinterpret_cast<uchar *>(array.data());
}

void put16le(uchar *p, std::uint32_t v)
{
    p[0] = uchar(v);
    p[1] = uchar(v >> 8);
}

void put32le(uchar *p, std::uint32_t v)
{
    put16le(p, v);
    put16le(p + 2, v >> 16);
}

void put16be(uchar *p, std::uint32_t v)
{
    p[0] = uchar(v >> 8);
    p[1] = uchar(v);
}

void put32be(uchar *p, std::uint32_t v)
{
    put16be(p, v >> 16);
    put16be(p + 2, v);
}

// File header and the 40-byte info header shared by both bitmap forms; the remaining fields stay zero.
void put_bitmap_header(uchar *p, std::uint32_t file_size, std::uint32_t data_offset, int width,
                       int height, std::uint16_t bits)
{
    std::memset(p, 0, data_offset);
    p[0] = 'B';
    p[1] = 'M';
    put32le(p + 2, file_size);
    put32le(p + 10, data_offset);
    put32le(p + 14, 40);
    put32le(p + 18, std::uint32_t(width));
    put32le(p + 22, std::uint32_t(height));
    put16le(p + 26, 1);
    put16le(p + 28, bits);
}

bool encode_bmp24(QImage image, QByteArray &output)
{
    constexpr std::uint32_t header = 54;
    image = converted(std::move(image), QImage::Format_BGR888);
    const int width = image.width();
    const int height = image.height();
    // Rows are not padded to four bytes: devices expect exactly width * 3 bytes per row.
    const qsizetype row = qsizetype(width) * 3;
    output.resize(height * row + header);
    uchar *p = bytes(output);
    put_bitmap_header(p, std::uint32_t(output.size()), header, width, height, 24);
    for (int y = 0; y < height; ++y)
        std::memcpy(p + header + (height - 1 - y) * row, image.constScanLine(y), size_t(row));
    return true;
}

bool encode_bmp565(QImage image, QByteArray &output)
{
    constexpr std::uint32_t header = 66;
    image = converted(std::move(image), QImage::Format_RGB16);
    const int width = image.width();
    const int height = image.height();
    const qsizetype row = qsizetype(width) * 2;
    const qsizetype stride = (row + 3) & ~qsizetype(3);
    output.resize(height * stride + header);
    uchar *p = bytes(output);
    put_bitmap_header(p, std::uint32_t(output.size()), header, width, height, 16);
    put32le(p + 30, 3); // bit fields
    put32le(p + 34, std::uint32_t(height * stride));
    put32le(p + 38, 2835);
    put32le(p + 42, 2835);
    put32le(p + 54, 0xF800);
    put32le(p + 58, 0x07E0);
    put32le(p + 62, 0x001F);
    for (int y = 0; y < height; ++y) {
        uchar *slot = p + header + (height - 1 - y) * stride;
        std::memcpy(slot, image.constScanLine(y), size_t(row));
        std::memset(slot + row, 0, size_t(stride - row));
    }
    return true;
}

bool encode_jpeg(QImage image, unsigned quality, QByteArray &output, void *context)
{
    image = converted(std::move(image), QImage::Format_RGB32);
    auto handle = static_cast<tjhandle>(context);
    const bool own_handle = handle == nullptr;
    if (own_handle && !(handle = tjInitCompress()))
        return false;

    bool ok = false;
    const unsigned long capacity = tjBufSize(image.width(), image.height(), TJSAMP_444);
    if (capacity != static_cast<unsigned long>(-1) && capacity <= unsigned(INT_MAX)) {
        output.resize(qsizetype(capacity));
        auto *buffer = bytes(output);
        unsigned long size = capacity;
        const int q = int(quality <= 100 ? quality : default_jpeg_quality);
        ok = tjCompress2(handle, image.constBits(), image.width(), int(image.bytesPerLine()),
                         image.height(), TJPF_BGRX, &buffer, &size, TJSAMP_444, q,
                         TJFLAG_NOREALLOC | TJFLAG_ACCURATEDCT) == 0;
        if (ok)
            output.resize(qsizetype(size));
    }
    if (own_handle)
        tjDestroy(handle);
    if (!ok)
        output.clear();
    return ok;
}

bool encode_png(const QImage &image, unsigned quality, QByteArray &output)
{
    QBuffer buffer(&output);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // A quality the writer cannot take as int means its default.
    writer.setQuality(quality <= unsigned(INT_MAX) ? int(quality) : -1);
    return writer.write(image);
}

bool encode_raw_pixels(QImage image, unsigned format, unsigned layout, QByteArray &output,
                       void *context)
{
    const bool opaque = (layout & 0xFF) != 0;
    image = converted(std::move(image), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    const std::size_t width = std::size_t(image.width());
    const std::size_t height = std::size_t(image.height());
    const std::size_t row = 4 * width;
    // The header holds 16-bit sizes; a larger image cannot be described, so it is not sent at all.
    if (row > 0xFFFF || height > 0xFFFF)
        return false;
    const std::size_t raw = height * row;
    const std::size_t capacity = 2 * raw;
    if (capacity > std::size_t(INT_MAX))
        return false;

    const uchar *pixels = image.constBits();
    std::vector<uchar> packed;
    if (std::size_t(image.bytesPerLine()) != row) {
        packed.resize(raw);
        for (std::size_t y = 0; y < height; ++y)
            std::memcpy(packed.data() + y * row, image.constScanLine(int(y)), row);
        pixels = packed.data();
    }

    static constexpr std::array<const char *, 3> tags = {"LZFx", "LZFy", "LZFz"};
    output.resize(qsizetype(raw_header_size + capacity));
    uchar *p = bytes(output);
    std::memcpy(p, tags[format - lzfx], 4);
    std::memcpy(p + 4, opaque ? "x888" : "8888", 4);
    put16be(p + 8, std::uint32_t(width));
    put16be(p + 10, std::uint32_t(height));
    put16be(p + 12, std::uint32_t(row));

    uchar *dst = p + raw_header_size;
    std::size_t length = 0;
    switch (format) {
    case lzfx:
        length = lzf_compress(pixels, unsigned(raw), dst, unsigned(capacity));
        break;
    case lzfy:
        length = tcv::platform::lzfse_encode_buffer(dst, capacity, pixels, raw, context);
        break;
    default: {
        const auto *src = reinterpret_cast<const char *>(pixels);
        auto *out = reinterpret_cast<char *>(dst);
        const int n = context ? LZ4_compress_fast_extState(context, src, out, int(raw), int(capacity), 1)
                              : LZ4_compress_default(src, out, int(raw), int(capacity));
        length = n > 0 ? std::size_t(n) : 0;
        break;
    }
    }
    if (length == 0) {
        output.clear();
        return false;
    }
    put32be(p + 14, std::uint32_t(length));
    output.resize(qsizetype(raw_header_size + length));
    return true;
}

bool encode_pixmap(QImage image, QByteArray &output)
{
    const bool had_pixels = !image.isNull();
    const QPixmap pixmap = QPixmap::fromImage(std::move(image));
    // Without a GUI application no pixmap can be made; a null one would pass as an empty image.
    if (had_pixels && pixmap.isNull())
        return false;
    QDataStream stream(&output, QIODevice::WriteOnly);
    stream << pixmap;
    if (stream.status() == QDataStream::Ok)
        return true;
    output.clear();
    return false;
}

bool encode(QImage image, unsigned format, unsigned quality, unsigned layout, QByteArray &output,
            void *context)
{
    output.clear();
    switch (format) {
    case bmp:
        return encode_bmp24(std::move(image), output);
    case bmp565:
        return encode_bmp565(std::move(image), output);
    case jpg:
        return encode_jpeg(std::move(image), quality, output, context);
    case png:
        return encode_png(image, quality, output);
    case lzfx:
    case lzfy:
    case lzfz:
        return encode_raw_pixels(std::move(image), format, layout, output, context);
    case pxmp:
        return encode_pixmap(std::move(image), output);
    default:
        return false;
    }
}

} // namespace

bool encode_device_image(const QImage &image, unsigned format, unsigned quality, unsigned layout,
                         QByteArray &output, void *context)
{
    // A shared copy: conversions then leave the caller's pixels untouched.
    return encode(image, format, quality, layout, output, context);
}

bool encode_device_image(QImage &&image, unsigned format, unsigned quality, unsigned layout,
                         QByteArray &output, void *context)
{
    return encode(std::move(image), format, quality, layout, output, context);
}

std::int32_t device_image_format_from_name(const char *name)
{
    if (!name)
        return -1;
    // Four bytes compared: the terminating zero makes "BMP", "JPG" and "PNG" exact matches.
    static constexpr std::array<const char *, device_image_format_count> names = {
        "BMP", "BMP5", "JPG", "PNG", "LZFx", "LZFy", "LZFz", "PxMp"};
    for (std::size_t code = 0; code < names.size(); ++code) {
        if (std::strncmp(name, names[code], 4) == 0)
            return std::int32_t(code);
    }
    return -1;
}

} // namespace tcv
