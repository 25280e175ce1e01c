#include "core/base/util/key_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "core/base/util/application_information.h"

namespace tcv {
namespace {

constexpr QPainter::RenderHints smooth = QPainter::Antialiasing | QPainter::SmoothPixmapTransform;

// QPainter cannot draw on palette and one-bit images.
bool paintable(QImage::Format format)
{
    return format != QImage::Format_Invalid && format != QImage::Format_Mono
        && format != QImage::Format_MonoLSB && format != QImage::Format_Indexed8;
}

QImage square_canvas(int side, const QColor &bg)
{
    QImage canvas(side, side, QImage::Format_ARGB32);
    canvas.fill(bg);
    return canvas;
}

} // namespace

QImage rounded_image(const QImage &image, qreal radius, qreal border_width, const QColor &border_color)
{
    if (image.isNull())
        return image;

    QImage canvas(image.size(), QImage::Format_ARGB32);
    canvas.setDevicePixelRatio(image.devicePixelRatio());
    canvas.fill(Qt::transparent);

    QPainter painter(&canvas);
    painter.setRenderHints(smooth);
    const QRectF area(QPointF(0, 0), canvas.deviceIndependentSize());
    QPainterPath clip;
    clip.addRoundedRect(area, radius, radius);
    painter.setClipPath(clip);
    painter.drawImage(QPointF(0, 0), image);

    if (border_width > 0 && border_color.isValid()) {
        painter.setPen(QPen(border_color, border_width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = border_width / 2;
        painter.drawRoundedRect(area.adjusted(inset, inset, -inset, -inset), radius, radius);
    }
    return canvas;
}

namespace image {

QImage status_symbol(symbol_kind kind, bool double_resolution)
{
    struct Slot {
        std::once_flag once;
        QImage image;
    };
    static std::array<Slot, 4> cache;

    const int index = (kind == symbol_kind::ok ? 0 : 2) + (double_resolution ? 1 : 0);
    Slot &slot = cache[static_cast<std::size_t>(index)];
    std::call_once(slot.once, [&] {
        const std::string name = kind == symbol_kind::ok ? "ok_2_green_symbol" : "alert_symbol";
        const std::string path = double_resolution ? OVQTMakeImagePath2x(name, ":/images", "png")
                                                   : OVQTMakeImagePath(name, ":/images", "png");
        slot.image.load(QString::fromStdString(path));
    });
    return slot.image;
}

QImage fit_to_key_size(const QImage &image, int key_size, const QColor &bg)
{
    if (key_size <= 0)
        return image;

    const int w = image.width();
    const int h = image.height();
    const int m = std::max(w, h);
    const int s = key_size;

    if (m <= s) {
        QImage canvas = square_canvas(s, bg);
        QPainter painter(&canvas);
        painter.setRenderHints(smooth);
        painter.drawImage(QPoint((s - w) / 2, (s - h) / 2), image);
        return canvas;
    }

    if (w == h) {
        if (w == 2 * s || w == 4 * s)
            return image;
        const int side = w > 4 * s ? 4 * s : w > 2 * s ? 2 * s : s;
        return image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    const int t = m >= 4 * s ? 4 * s : m >= 2 * s ? 2 * s : s;
    QImage canvas = square_canvas(t, bg);
    const QImage scaled = image.scaled(t, t, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const double x = std::trunc((t - double(t) * w / m) / 2);
    const double y = std::trunc((t - double(t) * h / m) / 2);
    QPainter painter(&canvas);
    painter.setRenderHints(smooth);
    painter.drawImage(QPointF(x, y), scaled);
    return canvas;
}

QImage pie_overlay(const QImage &base, const QImage &overlay, qreal percent)
{
    QImage result = base.convertToFormat(QImage::Format_ARGB32);
    if (result.isNull())
        return result;

    const QRectF area(result.rect());
    QPainterPath sector;
    sector.moveTo(area.center());
    sector.arcTo(area, 90, -360 * percent / 100);
    sector.closeSubpath();

    QPainter painter(&result);
    painter.setRenderHints(smooth);
    painter.setClipPath(sector);
    painter.drawImage(area, overlay);
    return result;
}

QImage make_gradient_brush(const QImage &image, const QGradient &gradient)
{
    if (image.isNull())
        return image;

    const QRect area = image.rect();
    const QPointF centre((area.left() + area.right()) / 2, (area.top() + area.bottom()) / 2);
    QGradient fill;
    switch (gradient.type()) {
    case QGradient::LinearGradient:
        fill = QLinearGradient(area.topLeft(), area.bottomRight());
        break;
    case QGradient::RadialGradient:
        fill = QRadialGradient(centre, std::max(area.width() / 2, area.height() / 2));
        break;
    case QGradient::ConicalGradient:
        fill = QConicalGradient(centre, 0);
        break;
    default:
        return image;
    }
    fill.setStops(gradient.stops());

    QImage result = image.hasAlphaChannel() && paintable(image.format())
        ? image
        : image.convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&result);
    painter.setRenderHints(smooth);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(area, QBrush(fill));
    return result;
}

QImage progress_ring(const QSize &size, qreal percent)
{
    QImage canvas(size, QImage::Format_ARGB32);
    if (canvas.isNull())
        return canvas;
    canvas.fill(QColor(0, 0, 0, 128));

    const int m = std::min(size.width(), size.height());
    const int d = qRound(0.75 * m);
    QRectF circle(0, 0, d, d);
    circle.moveCenter(QRectF(canvas.rect()).center());
    const int pen_width = m * 6 / 72;

    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(217, 217, 217), pen_width));
    painter.drawEllipse(circle);

    QPen arc(QColor(0, 102, 255), pen_width);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    const int sweep = static_cast<int>(std::trunc(-360 * percent / 100));
    painter.drawArc(circle, 90 * 16, sweep * 16);
    return canvas;
}

namespace {

struct Bin {
    double weight = 0;
    double r = 0;
    double g = 0;
    double b = 0;
};

constexpr int bin_count = 4096;

int bin_of(int r, int g, int b) { return (r >> 4) * 256 + (g >> 4) * 16 + (b >> 4); }

void add_pixel(std::vector<Bin> &histogram, QRgb pixel, int distance, int quarter)
{
    if (qAlpha(pixel) == 0)
        return;
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    const double hi = std::max({r, g, b}) / 255.0;
    const double lo = std::min({r, g, b}) / 255.0;
    const double lightness = (hi + lo) / 2;
    const double z = (lightness - 0.62) / 0.3;
    const double weight = std::exp(-0.5 * z * z) * ((hi - lo) + 0.15)
        * (1 - 0.6 * distance / quarter);
    Bin &bin = histogram[static_cast<std::size_t>(bin_of(r, g, b))];
    bin.weight += weight;
    bin.r += weight * r;
    bin.g += weight * g;
    bin.b += weight * b;
}

// Index of the heaviest bin of the summed histograms (the first on ties), or -1 when none weighs.
int heaviest_bin(const std::vector<const std::vector<Bin> *> &histograms)
{
    int best = -1;
    double best_weight = 0;
    for (int i = 0; i < bin_count; ++i) {
        double weight = 0;
        for (const auto *histogram : histograms)
            weight += (*histogram)[static_cast<std::size_t>(i)].weight;
        if (weight > best_weight) {
            best_weight = weight;
            best = i;
        }
    }
    return best;
}

// The weighted mean colour of the heaviest bin and its neighbours one step away per channel.
QColor dominant_color(const std::vector<const std::vector<Bin> *> &histograms)
{
    const int centre = heaviest_bin(histograms);
    if (centre < 0)
        return QColor();

    const int cr = centre / 256, cg = centre / 16 % 16, cb = centre % 16;
    Bin total;
    for (int r = std::max(cr - 1, 0); r <= std::min(cr + 1, 15); ++r) {
        for (int g = std::max(cg - 1, 0); g <= std::min(cg + 1, 15); ++g) {
            for (int b = std::max(cb - 1, 0); b <= std::min(cb + 1, 15); ++b) {
                for (const auto *histogram : histograms) {
                    const Bin &bin = (*histogram)[static_cast<std::size_t>(r * 256 + g * 16 + b)];
                    total.weight += bin.weight;
                    total.r += bin.r;
                    total.g += bin.g;
                    total.b += bin.b;
                }
            }
        }
    }
    if (!(total.weight > 0))
        return QColor();
    const auto channel = [&](double sum) {
        return std::clamp(static_cast<int>(sum / total.weight + 0.5), 0, 255);
    };
    return QColor(channel(total.r), channel(total.g), channel(total.b));
}

} // namespace

EdgeColors edge_colors(const QImage &image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return {};

    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int w = argb.width();
    const int q = std::max(w / 4, 1);
    std::vector<Bin> left(bin_count), right(bin_count);

    for (int y = 0; y < argb.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int d = 0; d < q && d < w; ++d) {
            add_pixel(left, row[d], d, q);
            add_pixel(right, row[w - 1 - d], d, q);
        }
    }
    return {dominant_color({&left}), dominant_color({&right}), dominant_color({&left, &right})};
}

QImage letterbox(const QImage &image, const QSize &size, const QColor &bg, QImage::Format format)
{
    if (image.isNull() || (image.size() == size && image.format() == format))
        return image;
    if (size.isEmpty() || format == QImage::Format_Invalid)
        return QImage();

    const QImage scaled = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Formats QPainter cannot draw on are drawn in ARGB and converted at the end.
    QImage canvas(size, paintable(format) ? format : QImage::Format_ARGB32);
    canvas.fill(bg);
    {
        QPainter painter(&canvas);
        painter.setRenderHints(smooth);
        painter.drawImage(QPointF((size.width() - scaled.width()) / 2.0,
                                  (size.height() - scaled.height()) / 2.0),
                          scaled);
    }
    return canvas.format() == format ? canvas : canvas.convertToFormat(format);
}

QImage outline_layer(const QImage &image, const QColor &color, int radius)
{
    if (image.isNull())
        return QImage();

    // Both canvases work in device pixels, so the offsets are whole pixels at any scale.
    QImage tinted(image.size(), QImage::Format_RGBA8888);
    tinted.fill(Qt::transparent);
    {
        QPainter painter(&tinted);
        painter.setRenderHints(smooth);
        painter.drawImage(QRectF(tinted.rect()), image);
    }

    const QColor rgb = color.toRgb();
    const int ca = rgb.alpha();
    for (int y = 0; y < tinted.height(); ++y) {
        uchar *pixel = tinted.scanLine(y);
        for (int x = 0; x < tinted.width(); ++x, pixel += 4) {
            const int pa = pixel[3];
            pixel[0] = static_cast<uchar>(rgb.red());
            pixel[1] = static_cast<uchar>(rgb.green());
            pixel[2] = static_cast<uchar>(rgb.blue());
            pixel[3] = static_cast<uchar>(pa == 255 ? ca : ca == 255 ? pa : (ca * pa * 257 + 257) >> 16);
        }
    }

    QImage layer(image.size(), QImage::Format_RGBA8888);
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                if (dx != 0 && dy != 0)
                    painter.drawImage(QPoint(dx, dy), tinted);
            }
        }
    }
    layer.setDevicePixelRatio(image.devicePixelRatio());
    return layer;
}

} // namespace image
} // namespace tcv
