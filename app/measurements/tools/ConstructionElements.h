#pragma once

#include "ClickDistanceMeasurement.h"
#include "CurvePoint.h"

#include <QVector>

class QMouseEvent;

// A construction element built from one or two trace points picked by left clicks: a
// click takes the point the selection marker picks (a click off the traces is ignored);
// once all are taken the element is computed and finishes.
class ClickedPointsMeasurement : public ClickDistanceMeasurement
{
    Q_OBJECT
protected:
    ClickedPointsMeasurement(int type, Plot *plot, const QString &name, int clicksRequired);
    // A parallel copy: finished at once, it waits for no click.
    void finishAsCopy();
    // Between the first and the second of two clicks.
    virtual void afterFirstClick() {}
    // After finish(), before measurementFinished.
    virtual void afterFinish() {}
    bool hasPoints(int count) const;

    CurvePoint mPoints[2];
    int mClickCount = 0;

private:
    void onPlotMouseRelease(QMouseEvent *event);
    int mClicksRequired;
};

// Horizontal or vertical line through a clicked trace point; coefficients {0, y} or {0, x}.
class ClickAxisLine : public ClickedPointsMeasurement
{
    Q_OBJECT
public:
    void recalculate() override;
    QPointF linePoint() const override;
    QPointF lineDirection() const override;

protected:
    ClickAxisLine(int type, Plot *plot, const QString &name, Qt::Orientation orientation);
    // A finished parallel copy at the offset of coefficients[1].
    void makeCopy(const QVector<double> &coefficients);

private:
    void drawAt(double offset);
    Qt::Orientation mOrientation;
};

class ClickHorizontalLine : public ClickAxisLine
{
    Q_OBJECT
public:
    explicit ClickHorizontalLine(Plot *plot);
    // A finished parallel copy.
    ClickHorizontalLine(Plot *plot, const QVector<double> &coefficients);
};

class ClickVerticalLine : public ClickAxisLine
{
    Q_OBJECT
public:
    explicit ClickVerticalLine(Plot *plot);
    ClickVerticalLine(Plot *plot, const QVector<double> &coefficients);
};

// Line through two clicked trace points, following the marker between the clicks.
class ClickDoubleLine : public ClickedPointsMeasurement
{
    Q_OBJECT
public:
    explicit ClickDoubleLine(Plot *plot);
    ClickDoubleLine(Plot *plot, const QVector<double> &coefficients);
    void recalculate() override;

private:
    void onPlotMouseMove(QMouseEvent *event);
    void drawThrough(const QPointF &a, const QPointF &b, bool store);
};

// A snap point on the clicked trace point; it follows the marker until the click.
class ClickPoint : public ClickedPointsMeasurement
{
    Q_OBJECT
public:
    explicit ClickPoint(Plot *plot);
    void recalculate() override;

private:
    void onPlotMouseMove(QMouseEvent *event);
};

// A snap point halfway between two clicked trace points.
class MiddlePoint : public ClickedPointsMeasurement
{
    Q_OBJECT
public:
    explicit MiddlePoint(Plot *plot);
    void recalculate() override;

protected:
    void afterFirstClick() override;
    void afterFinish() override;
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
