#pragma once
// The byte forms in which key images and panel images go to devices.
//
// Codes: 0 "BMP" (24-bit bitmap), 1 "BMP565" (16-bit 5-6-5 bitmap), 2 "JPG", 3 "PNG",
// 4 "LZFx", 5 "LZFy", 6 "LZFz" (an 18-byte raw-pixel header and 32-bit pixels compressed with
// LZF, LZFSE or as one LZ4 block), 7 "PxMp" (a pixmap in a Qt data stream).
// The encoder never scales or turns the image: callers pass it in the device's size and orientation.

#include <cstdint>

#include <QByteArray>
#include <QImage>

namespace tcv {

inline constexpr unsigned device_image_format_count = 8;

// Pixel layout selector of formats 4-6 (low byte used): keep alpha, or send opaque ("x888").
inline constexpr unsigned device_image_keep_alpha = 0;
inline constexpr unsigned device_image_opaque = 1;

// Encodes image into output (always cleared first). Returns true when output holds a complete
// encoded image. quality: JPEG quality (above 100 means 95) and the PNG writer's quality.
// context: null, or the per-unit state a caller keeps for the one format it encodes: a TurboJPEG
// compressor handle (format 2), the LZFSE scratch block of
// tcv::platform::lzfse_encode_scratch_size() bytes (format 5) or an LZ4 state of LZ4_sizeofState()
// bytes (format 6). It is never freed here and serves one call at a time.
bool encode_device_image(const QImage &image, unsigned format, unsigned quality, unsigned layout,
                         QByteArray &output, void *context = nullptr);
// Same bytes; takes over the pixels when the image needs no conversion.
bool encode_device_image(QImage &&image, unsigned format, unsigned quality, unsigned layout,
                         QByteArray &output, void *context = nullptr);

// The format code of a name that a remote device announces, or -1 for a null or unknown name.
// "BMP", "JPG" and "PNG" must match exactly; the other names match on their first four characters.
std::int32_t device_image_format_from_name(const char *name);

} // namespace tcv
