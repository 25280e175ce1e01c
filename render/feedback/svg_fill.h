#pragma once
// SVG drawings rasterised with an optional fill colour: every shape whose fill is none or a plain
// colour takes the fill colour (gradient fills are kept), and likewise strokes with the stroke
// colour. The drawing is scaled uniformly to fit the size and placed at the top-left corner.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

namespace feedback_svg {

// A straight-alpha RGBA image of the size (the drawing's natural size when the size is not
// valid); a null image for data that cannot be parsed or has no size.
QImage renderSvgData(const QByteArray &data, const QSize &size, const QColor &fill,
                     const QColor &stroke);
QImage renderSvgFile(const QString &path, const QSize &size, const QColor &fill,
                     const QColor &stroke);

// The document with the colours written into its shapes; unchanged when neither is valid or the
// document cannot be read as XML.
QByteArray recolour(const QByteArray &data, const QColor &fill, const QColor &stroke);

} // namespace feedback_svg
