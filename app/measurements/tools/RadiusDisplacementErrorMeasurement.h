#pragma once

#include "ErrorMeasurement.h"

#include <QPointF>

class QCPItemEllipse;

// Base of the roundness tools: the radial deviations of a range from a circle, drawn with
// the circle; the value is the largest minus the smallest deviation.
class RadiusDisplacementErrorMeasurement : public ErrorMeasurement
{
    Q_OBJECT
public:
    RadiusDisplacementErrorMeasurement(int type, Plot *plot, const QString &name,
                                       int segmentsRequired);
    ~RadiusDisplacementErrorMeasurement() override;

    void setHighlighted(bool on) override;
    void settingsChanged() override;
    QCPItemEllipse *circle() const { return mCircle; }
    QPointF circleCentre() const { return mCentre; }
    double circleRadius() const { return mRadius; }

protected:
    void applyCirclePen();
    // Deviations (optionally smoothed by a moving median of 0.25 mm) against a circle of
    // the range or ranges; false when the circle or a deviation is not finite.
    bool showRoundness(const QPointF &centre, double radius, TData deviations, bool filtered);
    // Roundness of the first range about the circle fitted to it.
    void measureFittedCircle(bool filtered);
    void drawCircle(const QPointF &centre, double radius);
    // No circle could be placed or measured against: the value is unknown and nothing of an
    // earlier result (circle, deviations, label) stays drawn.
    void clearResult();

private:
    QCPItemEllipse *mCircle;
    QPointF mCentre;
    double mRadius = 0;
};

// {x, R − distance from the centre} of the points [begin, end) of a curve, in data order.
TData circleDeviations(const QCPCurve *curve, quint64 begin, quint64 end, const QPointF &centre,
                       double radius);
// The points of every range and of the span from the smallest begin to the largest end,
// each x once (its first occurrence: ranges in order, then the span), sorted by x.
TData multiRangeCircleDeviations(const QCPCurve *curve, const QVector<quint64> &begins,
                                 const QVector<quint64> &ends, const QPointF &centre,
                                 double radius);
// Median of values over the points at most `window` before each point (upper middle for
// an even count); empty for empty or unequal inputs.
QVector<double> movingMedian(const QVector<double> &xs, const QVector<double> &values,
                             double window);
