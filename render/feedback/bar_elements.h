#pragma once
// Elements that show a number as a bar: "bar" fills from the left or the centre, "gbar" moves a
// handle along a gradient track, "sbar" highlights one segment of a row or moves a square.

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include "render/feedback/element_imp.h"

class CBarElement : public CElementImp {
public:
    CBarElement(const QRect &geometry, int subtype = 0);

    error_t setElementProperty(const QVariant &value, const std::string &key) override;
    error_t acceptValue(const QVariant &value) override;

    // The track rectangle in content coordinates.
    virtual QRectF barRect() const;
    // Rebuilds the bar shape from the subtype: 0, or 8 for a shape above 4.
    error_t rebuildShape();

    double value() const { return m_value; }
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    int subtype() const { return m_subtype; }

protected:
    void paintContent(QPainter &painter) override;
    // The halo of the outline width around the path, filled with the outline colour.
    void paintHalo(QPainter &painter, const QPainterPath &path) const;
    int shapeKind() const { return m_subtype & 0xfff; }
    error_t setSubtype(const QVariant &value, bool keepGradientBit);

    double m_barBorderWidth = 2.0;
    QBrush m_barBackground{QColor(Qt::darkGray)};
    QColor m_barBorderColor{Qt::white};
    QBrush m_barFill{QColor(Qt::white)};
    QColor m_barOutlineColor{30, 30, 30, 180};
    int m_barOutlineWidth = 2;
    double m_value = 0.0;
    double m_min = 0.0;
    double m_max = 100.0;
    int m_subtype = 0;
    QPainterPath m_shape;
    QRectF m_barRect{0, 0, 0, 0};
};

class CGBarElement : public CBarElement {
public:
    explicit CGBarElement(const QRect &geometry);

    error_t setElementProperty(const QVariant &value, const std::string &key) override;
    error_t acceptValue(const QVariant &value) override;
    QRectF barRect() const override;
    // Rebuilds the handle: 0, or 8 for a handle type other than 0 and 1.
    error_t rebuildHandle();

    // The handle's automatic colour: the track gradient's colour at t (0..1).
    static QColor gradientColorAt(const QBrush &brush, double t);

protected:
    void paintContent(QPainter &painter) override;

private:
    QColor m_handleColor; // invalid: automatic
    double m_trackHeight = 10.0;
    int m_handleType = 1;
    QPainterPath m_handle;
};

class CSBarElement : public CBarElement {
public:
    explicit CSBarElement(const QRect &geometry);

    error_t setElementProperty(const QVariant &value, const std::string &key) override;
    error_t acceptValue(const QVariant &value) override;

    int integerValue() const { return m_intValue; }
    int segmentMinimum() const { return m_segMin; }
    int segmentMaximum() const { return m_segMax; }
    int grid() const { return m_grid; }

protected:
    void paintContent(QPainter &painter) override;

private:
    int m_intValue = 0;
    int m_segMin = 0;
    int m_segMax = 10;
    int m_grid = 1;
};
