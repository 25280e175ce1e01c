#include "render/feedback/fast_blur.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Index of a sample outside 0..w-1, mirrored at both ends without repeating the edge pixel; the
// mirroring is periodic, so windows wider than the row keep reflecting.
inline int reflect(int j, int w)
{
    if (j >= 0 && j < w)
        return j;
    if (w == 1)
        return 0; // a one-pixel row has nothing else to read
    const int period = w - 1;
    const int jp = j >= w ? j : 2 * period - j;
    const int q = jp / period;
    const int p = jp % period;
    return (q % 2 == 0) ? p : period - p;
}

template <int C>
void blur_rows(const unsigned char *in, unsigned char *out, int w, int h, int r)
{
    const double f = static_cast<float>(1.0 / (2 * r + 1));
    for (int y = 0; y < h; ++y) {
        const unsigned char *row = in + static_cast<std::size_t>(y) * w * C;
        unsigned char *dst = out + static_cast<std::size_t>(y) * w * C;
        int sum[C] = {};
        for (int j = -r; j <= r; ++j) {
            const unsigned char *px = row + reflect(j, w) * C;
            for (int k = 0; k < C; ++k)
                sum[k] += px[k];
        }
        for (int t = 0; t < w; ++t) {
            for (int k = 0; k < C; ++k)
                dst[t * C + k] = static_cast<unsigned char>(static_cast<int>(sum[k] * f + 0.5));
            if (t + 1 == w)
                break;
            const int enter = t + r + 1;
            const int leave = t - r;
            const unsigned char *pe = row + (enter < w ? enter : reflect(enter, w)) * C;
            const unsigned char *pl = row + (leave >= 0 ? leave : reflect(leave, w)) * C;
            for (int k = 0; k < C; ++k)
                sum[k] += pe[k] - pl[k];
        }
    }
}

template <int C>
void flip_rows(const unsigned char *in, unsigned char *out, int w, int h)
{
    constexpr int block = 256 / C;
    for (int x0 = 0; x0 < w; x0 += block) {
        const int x1 = std::min(w, x0 + block);
        for (int y0 = 0; y0 < h; y0 += block) {
            const int y1 = std::min(h, y0 + block);
            for (int x = x0; x < x1; ++x) {
                for (int y = y0; y < y1; ++y) {
                    const unsigned char *src = in + (static_cast<std::size_t>(y) * w + x) * C;
                    unsigned char *dst = out + (static_cast<std::size_t>(x) * h + y) * C;
                    for (int k = 0; k < C; ++k)
                        dst[k] = src[k];
                }
            }
        }
    }
}

} // namespace

std::vector<int> gaussian_box_radii(float sigma, int n)
{
    const float nf = static_cast<float>(n);
    const float wi = std::sqrt((12.0f * sigma * sigma / nf) + 1.0f);
    int wl = static_cast<int>(wi);
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const float wlf = static_cast<float>(wl);
    const float mi = (12.0f * sigma * sigma - nf * wlf * wlf - 4.0f * nf * wlf - 3.0f * nf)
                     / (-4.0f * wlf - 4.0f);
    const int m = static_cast<int>(mi + 0.5f);
    std::vector<int> radii;
    radii.reserve(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        radii.push_back(((i < m ? wl : wu) - 1) / 2);
    return radii;
}

void horizontal_blur(const unsigned char *in, unsigned char *out, int w, int h, int c, int r)
{
    if (c < 1 || c > 4) {
        std::printf("horizontal_blur over %d channels is not supported yet. Add a specific case if "
                    "possible or fall back to the generic version.\n",
                    c);
        return;
    }
    if (w < 1 || h < 1)
        return;
    switch (c) {
    case 1: blur_rows<1>(in, out, w, h, r); break;
    case 2: blur_rows<2>(in, out, w, h, r); break;
    case 3: blur_rows<3>(in, out, w, h, r); break;
    default: blur_rows<4>(in, out, w, h, r); break;
    }
}

void flip_block(const unsigned char *in, unsigned char *out, int w, int h, int c)
{
    if (c < 1 || c > 4) {
        std::printf("flip_block over %d channels is not supported yet. Add a specific case if "
                    "possible or fall back to the generic version.\n",
                    c);
        return;
    }
    if (w < 1 || h < 1)
        return;
    switch (c) {
    case 1: flip_rows<1>(in, out, w, h); break;
    case 2: flip_rows<2>(in, out, w, h); break;
    case 3: flip_rows<3>(in, out, w, h); break;
    default: flip_rows<4>(in, out, w, h); break;
    }
}

void fast_gaussian_blur(unsigned char *&in, unsigned char *&out, int w, int h, int c, int n,
                        float sigma)
{
    if (n < 1 || n > 10) {
        std::printf("fast_gaussian_blur with %d passes is not supported yet. Add a specific case if "
                    "possible or fall back to the generic version.\n",
                    n);
        return;
    }
    const std::vector<int> radii = gaussian_box_radii(sigma, n);
    for (int i = 0; i < n; ++i) {
        horizontal_blur(in, out, w, h, c, radii[static_cast<std::size_t>(i)]);
        std::swap(in, out);
    }
    flip_block(in, out, w, h, c);
    std::swap(in, out);
    for (int i = 0; i < n; ++i) {
        horizontal_blur(in, out, h, w, c, radii[static_cast<std::size_t>(i)]);
        std::swap(in, out);
    }
    flip_block(in, out, h, w, c);
}

namespace {

// Blurs the image converted to the 32-bit format, which keeps its meaning: straight channels are
// blurred as they are, premultiplied ones stay consistent because every channel gets the same weights.
QImage blurIn(const QImage &image, QImage::Format format, int passes, double radius)
{
    if (radius < 1.0)
        return image;
    QImage result = image.convertToFormat(format);
    const int w = result.width();
    const int h = result.height();
    if (w < 1 || h < 1)
        return result;
    const std::size_t row_bytes = static_cast<std::size_t>(w) * 4;
    std::vector<unsigned char> first(row_bytes * h);
    std::vector<unsigned char> second(row_bytes * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(first.data() + row_bytes * y, result.constScanLine(y), row_bytes);
    unsigned char *in = first.data();
    unsigned char *out = second.data();
    fast_gaussian_blur(in, out, w, h, 4, passes, static_cast<float>(radius / 3.0));
    for (int y = 0; y < h; ++y)
        std::memcpy(result.scanLine(y), out + row_bytes * y, row_bytes);
    return result;
}

} // namespace

QImage blurImage(const QImage &image, bool highQuality, double radius)
{
    return blurIn(image, QImage::Format_ARGB32, highQuality ? 3 : 1, radius);
}

QImage blurPremultiplied(const QImage &image, double radius)
{
    return blurIn(image, QImage::Format_ARGB32_Premultiplied, 3, radius);
}
