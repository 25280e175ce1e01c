#pragma once
// Data URLs ("data:[media type][;base64],payload"): the form in which plug-ins, property
// inspectors and layout elements pass images as text. Malformed input gives empty results.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>

namespace tcv {

struct DataUrlContent {
    QByteArray data;
    QByteArray media_type; // the text between "data:" and the first ";" or ","; may be empty
};

struct ImageDataUrlContent {
    QImage image;
    QByteArray media_type; // for example "image/png"
};

// Any data URL; a Base64 payload when ";base64" stands right before the comma, else percent-encoded.
DataUrlContent decode_data_url(QByteArrayView text);

// Encoded image bytes of any format the toolkit reads, detected from the content. When both
// dimensions of scaled_size are zero or more the image is decoded at that size, else at its own.
// Empty or unreadable bytes give a null image.
QImage image_from_bytes(QByteArrayView bytes, QSize scaled_size = QSize(-1, -1));

// A "data:image/..." URL decoded to an image; a null image and an empty media type otherwise.
ImageDataUrlContent decode_image_data_url(QByteArrayView text, QSize scaled_size = QSize(-1, -1));

} // namespace tcv
