#include "render/keys/configuration.h"

#include <cmath>
#include <limits>

namespace KeysComposer {

namespace {

int scaled_side(int side, double ratio)
{
    const double value = std::round(static_cast<double>(side) * ratio);
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    if (!(value >= lowest)) // also catches NaN
        return std::isnan(value) ? 0 : std::numeric_limits<int>::min();
    return value > highest ? std::numeric_limits<int>::max() : static_cast<int>(value);
}

QImage transparent_pixel()
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

const Configuration &Configuration::defaults()
{
    static const Configuration record = [] {
        Configuration c;
        c.backgroundImage = transparent_pixel();
        c.blankImage = transparent_pixel();
        return c;
    }();
    return record;
}

QSize pixel_size(QSize logical, double ratio)
{
    return QSize(scaled_side(logical.width(), ratio), scaled_side(logical.height(), ratio));
}

} // namespace KeysComposer
