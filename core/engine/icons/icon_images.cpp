#include "core/engine/icons/icon_images.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <system_error>

#include <QColor>
#include <QColorSpace>
#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QIODevice>
#include <QLinearGradient>
#include <QPainter>
#include <QSaveFile>

#include "core/base/util/key_image.h"
#include "core/base/util/temp_paths.h"
#include "core/base/util/uuid.h"
#include "core/base/util/webp_animation_reader.h"
#include "core/base/util/webp_image_utils.h"

namespace fs = std::filesystem;

namespace tcv {

namespace {

constexpr int icon_side = 72;
constexpr int svg_box = 144;
// Frames of icon containers larger than this are sharp enough on every key.
constexpr int large_frame = 143;
constexpr int webp_quality = 80;

const QString marker_key = QStringLiteral("Description");
const QString marker_text = QStringLiteral("Tactiva: auto-generated");

QString to_qstring(const fs::path &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

int larger_side(const QSize &size)
{
    return std::max(size.width(), size.height());
}

// A fresh uuid-named folder in the temporary folder; empty when the file system refuses.
fs::path fresh_folder()
{
    try {
        return make_temp_directory();
    } catch (const std::exception &) {
        return {};
    }
}

void remove_quietly(const fs::path &folder)
{
    if (folder.empty())
        return;
    std::error_code ec;
    fs::remove_all(folder, ec);
}

// Images read from files carry the file's text entries (Qt's icon reader even adds one of its
// own); the PNG writer would copy them all, so a user's picture that once was generated would
// stay marked. The returned image shares the pixels and lives no longer than the input.
QImage without_text(const QImage &image)
{
    if (image.textKeys().isEmpty())
        return image;
    QImage bare(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
    bare.setColorTable(image.colorTable());
    bare.setDotsPerMeterX(image.dotsPerMeterX());
    bare.setDotsPerMeterY(image.dotsPerMeterY());
    bare.setColorSpace(image.colorSpace());
    return bare;
}

bool is_webp(QIODevice &device)
{
    const QByteArray head = device.peek(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
}

bool readable(QIODevice *device)
{
    return device && device->isOpen() && device->isReadable();
}

// Qt's image plug-ins here do not read WebP, which is what our own animated icons are stored as;
// libwebp reads those (still ones too, as a single frame).
std::unique_ptr<webp_detail::AnimationReader> open_webp(QIODevice &device)
{
    if (!is_webp(device))
        return nullptr;
    return webp_detail::open_animation_reader(device);
}

// The first picture of the stream, decoded at the size that `size_for` picks from its natural
// size (the natural size itself when `size_for` is empty); a null image when it cannot be read.
using size_rule = std::function<QSize(const QSize &)>;

QImage read_picture(QIODevice *device, const size_rule &size_for = {})
{
    if (!readable(device))
        return {};
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    if (reader.canRead()) {
        const QSize natural = reader.size();
        if (size_for && natural.isValid())
            reader.setScaledSize(size_for(natural));
        QImage image = reader.read();
        if (size_for && !natural.isValid() && !image.isNull())
            image = image.scaled(size_for(image.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return image;
    }
    auto webp = open_webp(*device);
    QImage image;
    int delay = 0;
    if (!webp || !webp->read(image, delay))
        return {};
    if (size_for)
        image = image.scaled(size_for(image.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage read_picture_file(const fs::path &file, const size_rule &size_for = {})
{
    QFile device(to_qstring(file));
    if (!device.open(QIODevice::ReadOnly))
        return {};
    return read_picture(&device, size_for);
}

QSize fit_within(const QSize &natural, const QSize &box)
{
    return natural.scaled(box, Qt::KeepAspectRatio);
}

// An animation as an animated WebP icon; empty on any failure.
fs::path write_animated_icon(QIODevice &stream)
{
    const fs::path folder = fresh_folder();
    if (folder.empty())
        return {};
    const fs::path file = folder / make_uuid_string(".webp");
    if (TCVWebpImageUtils::scale_to_key(stream, file.string(), icon_side, Qt::transparent, webp_quality))
        return file;
    remove_quietly(folder);
    return {};
}

// Icon containers: the first image larger than `large_frame`, else the largest one.
// Returns the chosen index, or -1 when no size could be read.
int choose_by_reported_size(QImageReader &reader, int count)
{
    int chosen = -1;
    int best = -1;
    for (int index = 0; index < count; ++index) {
        if (index > 0 && !reader.jumpToImage(index))
            break;
        const QSize size = reader.size();
        if (!size.isValid())
            break;
        if (larger_side(size) > best) {
            best = larger_side(size);
            chosen = index;
        }
        if (best > large_frame)
            break;
    }
    reader.jumpToImage(0);
    return chosen;
}

QImage choose_by_decoding(QImageReader &reader, int count)
{
    QImage kept;
    for (int index = 0; index < count; ++index) {
        if (index > 0 && !reader.jumpToImage(index))
            break;
        QImage image;
        if (!reader.read(&image) || image.isNull())
            break;
        if (kept.isNull() || larger_side(image.size()) > larger_side(kept.size()))
            kept = image;
        if (larger_side(kept.size()) > large_frame)
            break;
    }
    reader.jumpToImage(0);
    return kept;
}

fs::path prepare_webp_icon(QIODevice &stream, qint64 start)
{
    auto webp = open_webp(stream);
    if (!webp)
        return {};
    if (webp->imageCount() >= 2) {
        webp.reset();
        if (fs::path file = write_animated_icon(stream); !file.empty())
            return file;
        if (stream.isSequential() || !stream.seek(start))
            return {};
        webp = open_webp(stream);
        if (!webp)
            return {};
    }
    QImage first;
    int delay = 0;
    if (!webp->read(first, delay))
        return {};
    return write_square_icon(first);
}

QImage shaded(const QImage &image)
{
    QLinearGradient gradient;
    gradient.setColorAt(0.0, QColor(70, 70, 70, 110));
    gradient.setColorAt(1.0, QColor(0, 0, 0, 130));
    return image::make_gradient_brush(image, gradient);
}

} // namespace

fs::path write_png_image(const QImage &image, const QString &key, const QString &text)
{
    if (image.isNull())
        return {};
    const fs::path folder = fresh_folder();
    if (folder.empty())
        return {};
    const fs::path file = folder / make_uuid_string(".png");

    QImageWriter writer(to_qstring(file), "png");
    if (!key.isEmpty())
        writer.setText(key, text);
    if (writer.write(without_text(image)))
        return file;
    remove_quietly(folder);
    return {};
}

fs::path write_auto_generated_image(const QImage &image)
{
    return write_png_image(image, marker_key, marker_text);
}

bool is_animated_image(const fs::path &file)
{
    QFile device(to_qstring(file));
    if (!device.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    if (reader.canRead()) {
        return reader.format().toLower() != "svg" && reader.supportsAnimation() && reader.imageCount() > 1;
    }
    const auto webp = open_webp(device);
    return webp && webp->imageCount() > 1;
}

fs::path make_animation_placeholder(const fs::path &file)
{
    const fs::path icon = write_square_icon(read_picture_file(file));
    if (icon.empty())
        return {};
    fs::path placeholder = icon;
    placeholder.replace_extension(".webp");
    std::error_code ec;
    fs::rename(icon, placeholder, ec);
    if (ec) {
        remove_quietly(icon.parent_path());
        return {};
    }
    return placeholder;
}

fs::path write_square_icon(const QImage &image)
{
    if (image.isNull())
        return {};
    return write_png_image(image::fit_to_key_size(image, icon_side, Qt::transparent), {}, {});
}

fs::path prepare_icon_file(const fs::path &file)
{
    QFile device(to_qstring(file));
    if (!device.open(QIODevice::ReadOnly))
        return {};
    return prepare_icon(&device);
}

fs::path prepare_icon(QIODevice *stream)
{
    if (!readable(stream))
        return {};
    const qint64 start = stream->isSequential() ? 0 : stream->pos();

    auto reader = std::make_unique<QImageReader>(stream);
    reader->setDecideFormatFromContent(true);
    if (!reader->canRead())
        return prepare_webp_icon(*stream, start);

    const int count = reader->imageCount();
    if (reader->supportsAnimation() && count >= 2) {
        if (fs::path file = write_animated_icon(*stream); !file.empty())
            return file;
        // The encoder moved the stream; start over to fall back to the first frame.
        if (stream->isSequential() || !stream->seek(start))
            return {};
        reader = std::make_unique<QImageReader>(stream);
        reader->setDecideFormatFromContent(true);
    } else if (reader->format().toLower() == "svg") {
        const QSize natural = reader->size();
        if (natural.isValid())
            reader->setScaledSize(fit_within(natural, QSize(svg_box, svg_box)));
        if (fs::path file = write_square_icon(reader->read()); !file.empty())
            return file;
    } else if (count >= 2) {
        if (reader->supportsOption(QImageIOHandler::Size)) {
            const int chosen = choose_by_reported_size(*reader, count);
            if (chosen < 0 || !reader->jumpToImage(chosen))
                return {};
            return write_square_icon(reader->read());
        }
        if (const QImage kept = choose_by_decoding(*reader, count); !kept.isNull())
            return write_square_icon(kept);
    }
    return write_square_icon(reader->read());
}

fs::path make_shaded_state_image(const fs::path &file)
{
    std::error_code ec;
    if (!fs::exists(file, ec))
        return {};
    const QImage image = read_picture_file(file);
    if (image.isNull())
        return {};
    return write_auto_generated_image(shaded(image));
}

fs::path write_fitted_image(QIODevice *stream, const QSize &size)
{
    if (size.isEmpty())
        return {};
    const QImage picture = read_picture(stream, [&size](const QSize &natural) { return fit_within(natural, size); });
    if (picture.isNull())
        return {};

    QImage canvas(size, QImage::Format_ARGB32);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.drawImage(QPoint((size.width() - picture.width()) / 2, (size.height() - picture.height()) / 2),
                          picture);
    }
    return write_png_image(canvas, {}, {});
}

QImage compose_dial_preview(QIODevice *icon, QIODevice *background, qreal ratio)
{
    if (!(ratio > 0))
        return {};
    const QSize size(qRound(116 * ratio), qRound(58 * ratio));
    QImage canvas(size, QImage::Format_ARGB32);
    if (canvas.isNull())
        return canvas;
    canvas.fill(QColor(34, 34, 34));
    {
        QPainter painter(&canvas);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        if (const QImage back = read_picture(background); !back.isNull())
            painter.drawImage(QRect(QPoint(0, 0), size), back);

        const int side = qRound(28 * ratio);
        const QImage front = read_picture(icon, [side](const QSize &) { return QSize(side, side); });
        if (!front.isNull())
            painter.drawImage(QPoint((size.width() - side) / 2, (size.height() - side) / 2), front);
    }
    canvas.setDevicePixelRatio(ratio);
    return canvas;
}

bool is_auto_generated_image(const fs::path &file)
{
    std::error_code ec;
    if (!fs::exists(file, ec))
        return false;
    QImageReader reader(to_qstring(file));
    return reader.canRead() && reader.text(marker_key) == marker_text;
}

void discard_prepared_file(const fs::path &file)
{
    const fs::path folder = file.parent_path();
    std::error_code ec;
    const fs::path temp = temp_folder(ec);
    if (ec || folder.empty() || folder.parent_path().lexically_normal() != temp.lexically_normal()
        || !uuids::uuid::from_string(folder.filename().string()))
        return;
    remove_quietly(folder);
}

bool replace_with_prepared_file(const fs::path &prepared, const fs::path &target)
{
    if (read_picture_file(prepared).isNull())
        return false;
    QFile source(to_qstring(prepared));
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return false;
    QSaveFile replacement(to_qstring(target));
    if (!replacement.open(QIODevice::WriteOnly))
        return false;
    if (replacement.write(content) != content.size()) {
        replacement.cancelWriting();
        return false;
    }
    return replacement.commit();
}

} // namespace tcv
