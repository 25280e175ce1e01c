#pragma once
// The firmware images and product pictures the application carries as built-in resources under
// ":/firmwares": where an image or picture of a model is and which version an image holds.

#include <QByteArrayView>
#include <QString>

namespace tcv::hw {

// ":/firmwares/<name>.bin" when `model` is a key pad or variant the product table knows and the
// image exists; else empty.
QString resource_firmware_path(const QString &name, const QString &model);

// The version text carried inside that image; empty when there is no image or no version in it.
QString resource_firmware_version(const QString &name, const QString &model);

// The text after the first occurrence of `marker` (and `skip` bytes more) that is not empty, up to
// the next NUL byte, read as Latin-1. Empty when the file cannot be read, is larger than a
// firmware image can be, or holds no such text.
QString read_resource_marker(const QString &path, QByteArrayView marker, int skip);

// The picture of a model the product table knows as a key pad or variant, or empty.
QString resource_device_image(const QString &model);

} // namespace tcv::hw
