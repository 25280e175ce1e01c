#include "core/base/util/string_helpers.h"
#include "core/base/util/device_image_data_url.h"

#include <climits>
#include <memory>
#include <optional>

#include <QBuffer>
#include <QImageReader>

#include <openssl/evp.h>

namespace tcv {
namespace {

constexpr QByteArrayView data_prefix = "data:";
constexpr QByteArrayView image_prefix = "data:image/";
constexpr QByteArrayView base64_marker = ";base64";
constexpr qsizetype media_type_start = 5;

struct Parts {
    QByteArrayView media_type;
    QByteArrayView payload;
    bool base64 = false;
};

std::optional<Parts> split(QByteArrayView text, QByteArrayView prefix, qsizetype min_length)
{
    if (text.size() < min_length || !text.startsWith(prefix))
        return std::nullopt;
    const qsizetype comma = text.indexOf(',', prefix.size());
    if (comma < 0)
        return std::nullopt;
    qsizetype media_type_end = text.indexOf(';', media_type_start);
    if (media_type_end < 0 || media_type_end > comma)
        media_type_end = comma;

    Parts parts;
    parts.media_type = text.sliced(media_type_start, media_type_end - media_type_start);
    parts.payload = text.sliced(comma + 1);
    parts.base64 = comma >= prefix.size() + base64_marker.size() &&
                   text.sliced(comma - base64_marker.size(), base64_marker.size()) == base64_marker;
    return parts;
}

bool is_base64_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// Whole groups of four alphabet characters, the last one padded with at most two "=".
bool is_strict_base64(QByteArrayView text)
{
    if (text.isEmpty() || text.size() % 4 != 0)
        return false;
    qsizetype end = text.size();
    for (int pad = 0; pad < 2 && text[end - 1] == '='; ++pad)
        --end;
    for (qsizetype i = 0; i < end; ++i) {
        if (!is_base64_letter(text[i]))
            return false;
    }
    return true;
}

// The strict decoder; nullopt where the payload is anything but plain Base64.
std::optional<QByteArray> decode_base64_strict(QByteArrayView payload)
{
    if (!is_strict_base64(payload) || payload.size() > INT_MAX)
        return std::nullopt;
    const std::unique_ptr<EVP_ENCODE_CTX, decltype(&EVP_ENCODE_CTX_free)> ctx(EVP_ENCODE_CTX_new(),
                                                                              EVP_ENCODE_CTX_free);
    if (!ctx)
        return std::nullopt;
    QByteArray out(payload.size() * 3 / 4 + 16, Qt::Uninitialized);
    auto *dst = reinterpret_cast<unsigned char *>(out.data());
    int length = 0;
    int tail = 0;
    EVP_DecodeInit(ctx.get());
    if (EVP_DecodeUpdate(ctx.get(), dst, &length,
                         reinterpret_cast<const unsigned char *>(payload.data()),
                         int(payload.size())) < 0 ||
        EVP_DecodeFinal(ctx.get(), dst + length, &tail) < 0)
        return std::nullopt;
    out.resize(length + tail);
    return out;
}

std::optional<QByteArray> decode_base64(QByteArrayView payload)
{
    if (auto strict = decode_base64_strict(payload); strict && !strict->isEmpty())
        return strict;
    // The lenient decoder skips characters outside the alphabet (line breaks, spaces, ...).
    auto lenient = QByteArray::fromBase64Encoding(payload.toByteArray());
    if (lenient)
        return std::move(lenient.decoded);
    return std::nullopt;
}

// A "%" not followed by two hexadecimal digits stands for itself.
QByteArray percent_decode(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int high = text[i] == '%' && i + 2 < text.size() ? tcv::hex_digit_value(text[i + 1]) : -1;
        const int low = high >= 0 ? tcv::hex_digit_value(text[i + 2]) : -1;
        if (low >= 0) {
            out.append(char(high << 4 | low));
            i += 2;
        } else {
            out.append(text[i]);
        }
    }
    return out;
}

std::optional<std::pair<QByteArray, QByteArray>> decode(QByteArrayView text, QByteArrayView prefix,
                                                        qsizetype min_length)
{
    const auto parts = split(text, prefix, min_length);
    if (!parts)
        return std::nullopt;
    if (!parts->base64)
        return std::pair{percent_decode(parts->payload), parts->media_type.toByteArray()};
    auto data = decode_base64(parts->payload);
    if (!data)
        return std::nullopt;
    return std::pair{std::move(*data), parts->media_type.toByteArray()};
}

} // namespace

DataUrlContent decode_data_url(QByteArrayView text)
{
    auto decoded = decode(text, data_prefix, data_prefix.size() + 1);
    if (!decoded)
        return {};
    return {std::move(decoded->first), std::move(decoded->second)};
}

QImage image_from_bytes(QByteArrayView bytes, QSize scaled_size)
{
    if (bytes.isEmpty())
        return {};
    QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (scaled_size.width() >= 0 && scaled_size.height() >= 0)
        reader.setScaledSize(scaled_size);
    return reader.read();
}

ImageDataUrlContent decode_image_data_url(QByteArrayView text, QSize scaled_size)
{
    auto decoded = decode(text, image_prefix, image_prefix.size() + 1);
    if (!decoded || decoded->first.isEmpty())
        return {};
    QImage image = image_from_bytes(decoded->first, scaled_size);
    if (image.isNull())
        return {};
    return {std::move(image), std::move(decoded->second)};
}

} // namespace tcv
