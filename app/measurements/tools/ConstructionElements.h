#pragma once

#include "ClickDistanceMeasurement.h"
#include "CurvePoint.h"

#include <QVector>

class QMouseEvent;

// Horizontal line through a clicked trace point.
class ClickHorizontalLine : public ClickDistanceMeasurement
{
    Q_OBJECT
public:
    explicit ClickHorizontalLine(Plot *plot);
    // A finished parallel copy.
    ClickHorizontalLine(Plot *plot, const QVector<double> &coefficients);
    void recalculate() override;

private:
    void onPlotMouseRelease(QMouseEvent *event);
    CurvePoint mClicked;
};

// Vertical line through a clicked trace point; coefficients {0, x}.
class ClickVerticalLine : public ClickDistanceMeasurement
{
    Q_OBJECT
public:
    explicit ClickVerticalLine(Plot *plot);
    ClickVerticalLine(Plot *plot, const QVector<double> &coefficients);
    void recalculate() override;
    QPointF linePoint() const override { return QPointF(coefficients.value(1), 0); }
    QPointF lineDirection() const override { return QPointF(0, 1); }

private:
    void onPlotMouseRelease(QMouseEvent *event);
    CurvePoint mClicked;
};

// Line through two clicked trace points, following the marker between the clicks.
class ClickDoubleLine : public ClickDistanceMeasurement
{
    Q_OBJECT
public:
    explicit ClickDoubleLine(Plot *plot);
    ClickDoubleLine(Plot *plot, const QVector<double> &coefficients);
    void recalculate() override;

private:
    void onPlotMouseMove(QMouseEvent *event);
    void onPlotMouseRelease(QMouseEvent *event);
    void drawThrough(const QPointF &a, const QPointF &b, bool store);
    CurvePoint mFirst;
    CurvePoint mSecond;
    int mClickCount = 0;
};

// A snap point on the clicked trace point; it follows the marker until the click.
class ClickPoint : public ClickDistanceMeasurement
{
    Q_OBJECT
public:
    explicit ClickPoint(Plot *plot);
    void recalculate() override;

private:
    void onPlotMouseMove(QMouseEvent *event);
    void onPlotMouseRelease(QMouseEvent *event);
    CurvePoint mClicked;
};

// A snap point halfway between two clicked trace points.
class MiddlePoint : public ClickDistanceMeasurement
{
    Q_OBJECT
public:
    explicit MiddlePoint(Plot *plot);
    void recalculate() override;

private:
    void onPlotMouseRelease(QMouseEvent *event);
    CurvePoint mFirst;
    CurvePoint mSecond;
    int mClickCount = 0;
};

// Line perpendicular to the orthogonal fit of a symmetric range, through the fitted
// line at the range's middle.
class ClickPerpendicularLine : public ClickDistanceMeasurement
{
    Q_OBJECT
public:
    explicit ClickPerpendicularLine(Plot *plot);
    void recalculate() override;
    QPointF linePoint() const override { return mFootPoint; }
    QPointF lineDirection() const override { return mDirection; }

private:
    void onPlotMouseRelease(QMouseEvent *event);
    bool hasTwoPoints() const;
    QPointF mFootPoint{0, 0};
    QPointF mDirection{0, 0};
};
