#pragma once
// Image helpers for key faces: status symbols, fitting to a key, progress drawings, gradients,
// rounded corners, letterboxing, outlines and the colours at an image's edges.
// None of them changes its input.

#include <QColor>
#include <QGradient>
#include <QImage>
#include <QSize>

namespace tcv {

// The image clipped to a rounded rectangle; with a border width above 0 and a valid colour, also
// framed. A null image comes back unchanged.
QImage rounded_image(const QImage &image, qreal radius, qreal border_width, const QColor &border_color);

namespace image {

enum class symbol_kind { ok, alert };

// The OK or alert symbol from the application's resources, loaded once and kept.
QImage status_symbol(symbol_kind kind, bool double_resolution);

// The image on a key of size S: a square of S, 2S or 4S (or the input when it already is 2S or 4S
// square), smaller images centred on bg without scaling.
QImage fit_to_key_size(const QImage &image, int key_size, const QColor &bg);

// The base with the overlay shown inside a pie sector from twelve o'clock, clockwise.
QImage pie_overlay(const QImage &base, const QImage &overlay, qreal percent);

// The image with a gradient of the given kind and colour stops painted over its whole rectangle.
// Gradients other than linear, radial and conical leave the image unchanged.
QImage make_gradient_brush(const QImage &image, const QGradient &gradient);

// A half-transparent black square with a grey circle and a blue arc for the percent.
QImage progress_ring(const QSize &size, qreal percent);

// Representative colours of the left edge, the right edge and both together; invalid colours when
// the image has no visible pixel at its edges.
struct EdgeColors {
    QColor left;
    QColor right;
    QColor overall;
};
EdgeColors edge_colors(const QImage &image);

// The image scaled to fit the size, centred on bg, in the pixel format.
QImage letterbox(const QImage &image, const QSize &size, const QColor &bg, QImage::Format format);

// A layer that surrounds the image's shape by radius pixels in the colour; the image itself is not
// on it.
QImage outline_layer(const QImage &image, const QColor &color, int radius);

} // namespace image
} // namespace tcv
