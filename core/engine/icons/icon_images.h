#pragma once
// Turns user images into the icon files that actions store, and marks and recognises images the
// application generated itself. Every file written here is new: one fresh folder in the temporary
// folder holds it, and the caller stores it, then discards it with discard_prepared_file. Failures
// come back as an empty path, false or a canvas without the missing picture; nothing is logged or
// thrown.
// Pictures are read through Qt's image readers; WebP, which they do not read here, through libwebp.
// Only the marker of a generated image is ever written as PNG text; texts of the source are dropped.

#include <filesystem>

#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

namespace tcv {

// Writes the image as PNG; with a key, the file also carries that PNG text entry.
std::filesystem::path write_png_image(const QImage &image, const QString &key, const QString &text);

// Writes the image as PNG with the marker of a generated image.
std::filesystem::path write_auto_generated_image(const QImage &image);

// An image reader can read the file, it is not SVG, and it holds an animation of two or more frames.
bool is_animated_image(const std::filesystem::path &file);

// The first frame of the picture as a square icon, under a ".webp" name (the content stays PNG),
// shown while the animation is converted.
std::filesystem::path make_animation_placeholder(const std::filesystem::path &file);

// The image fitted into a transparent square of side 72 (larger for large images), as PNG.
std::filesystem::path write_square_icon(const QImage &image);

// The icon prepared from an image file: an animated WebP for an animation, else a square PNG.
std::filesystem::path prepare_icon_file(const std::filesystem::path &file);
std::filesystem::path prepare_icon(QIODevice *stream);

// A darkened copy of the image for a second state, marked as generated.
std::filesystem::path make_shaded_state_image(const std::filesystem::path &file);

// The picture scaled to fit the size, centred on a transparent canvas of exactly that size, as PNG.
std::filesystem::path write_fitted_image(QIODevice *stream, const QSize &size);

// A dial's preview: the background stretched over a dark canvas and the icon centred on it.
QImage compose_dial_preview(QIODevice *icon, QIODevice *background, qreal ratio);

// The file exists, can be read and carries the marker of a generated image.
bool is_auto_generated_image(const std::filesystem::path &file);

// Removes the temporary folder that a function above made for the file; a file anywhere else is
// left alone.
void discard_prepared_file(const std::filesystem::path &file);

// Puts the content of the prepared file in the target's place: written beside the target, flushed,
// then renamed over it, so that the target holds the old image or the new one, never neither.
// False, the target untouched, when the file holds no readable picture or cannot be written there.
bool replace_with_prepared_file(const std::filesystem::path &prepared, const std::filesystem::path &target);

} // namespace tcv
