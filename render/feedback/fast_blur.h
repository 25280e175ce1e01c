#pragma once
// Gaussian blur approximated by a few box blurs: box passes along the rows, a transposition, the
// same passes along the former columns and a transposition back. Each box pass keeps a running sum,
// so its cost does not depend on its radius. Channels are blurred independently (no premultiplying).

#include <vector>

#include <QImage>

// The image blurred with sigma = radius / 3 (3 box passes with highQuality, else 1), in the 32-bit
// straight ARGB format; the image itself when radius is below 1.
QImage blurImage(const QImage &image, bool highQuality, double radius);
// The same high-quality blur over premultiplied channels, in the 32-bit premultiplied format: a
// shape on a transparent ground spreads into the ground without darkening its own colour.
QImage blurPremultiplied(const QImage &image, double radius);

// Blurs the w x h image of c interleaved 8-bit channels (c 1..4) held in the buffer that `in`
// designates, with n box passes per direction (1..10). On return `out` designates the buffer that
// holds the result; the two references may have been exchanged.
void fast_gaussian_blur(unsigned char *&in, unsigned char *&out, int w, int h, int c, int n,
                        float sigma);

// One box pass of radius r along each row, with edges mirrored without repeating the edge pixel.
void horizontal_blur(const unsigned char *in, unsigned char *out, int w, int h, int c, int r);

// Writes the transposition of the w x h image `in` into `out` (h-pixel rows, w of them).
void flip_block(const unsigned char *in, unsigned char *out, int w, int h, int c);

// The n box radii, in pass order, that approximate a Gaussian of the given sigma.
std::vector<int> gaussian_box_radii(float sigma, int n);
