#pragma once

#include "DragFit.h"
#include "ValueMeasurement.h"

#include <QList>
#include <QPointF>

class QCPItemArc;
class QCPItemLine;

// Of the standard angles in list, the one an angle lies nearest to; the first entry
// doubles as the search radius (see the definition).
double nearestStandardAngle(double angle, const QList<double> &list);

// Angle between straight stretches of the contour, each fitted to a dragged range,
// or between one stretch and the horizontal or the vertical. The label's side picks
// which of the two supplementary angles is measured.
class AngleMeasurement : public ValueMeasurement
{
    Q_OBJECT
public:
    AngleMeasurement(int type, Plot *plot, const QString &name, int rangesRequired);
    ~AngleMeasurement() override;

    QString valueText() const override;
    double value() const override;
    QString groupName() const override { return QStringLiteral("Углы"); }
    void settingsChanged() override;
    double nominalValue() const override;

    QPointF vertex() const { return mVertex; }
    QCPItemArc *arc() const { return mArc; }

    // Degrees, minutes and seconds, or degrees with four decimals.
    static QString angleText(double degrees, bool inDegrees);

protected:
    // Draws the angle at vertex between the two directions; a vertex that is not
    // finite (parallel stretches) leaves the sides, arc and snap point hidden.
    void setResult(const QPointF &vertex, QPointF d1, QPointF d2);
    // Unit direction and a point of the line fitted to range i; false when it has none.
    bool fitRange(int i, QPointF *point, QPointF *direction) const;
    void recalculateAgainst(const QPointF &axis);
    // The value kept is fitted over the accepted ranges, not the drag's running sums.
    void onPlacingStarted() override { recalculate(); }

private:
    QCPItemLine *mSide1;
    QCPItemLine *mSide2;
    QCPItemArc *mArc;
    QPointF mVertex;
    bool mAnglesInDeg;
    mutable DragFit mDragFit;
};

class VerticalAngleMeasurement : public AngleMeasurement
{
    Q_OBJECT
public:
    explicit VerticalAngleMeasurement(Plot *plot);
    void recalculate() override;
};

class HorizontalAngleMeasurement : public AngleMeasurement
{
    Q_OBJECT
public:
    explicit HorizontalAngleMeasurement(Plot *plot);
    void recalculate() override;
};

class RegularAngleMeasurement : public AngleMeasurement
{
    Q_OBJECT
public:
    explicit RegularAngleMeasurement(Plot *plot);
    void recalculate() override;
};
