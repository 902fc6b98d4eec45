#pragma once

#include "CurvePoint.h"
#include "DragFit.h"
#include "ValueMeasurement.h"

class QMouseEvent;

// Lengths between two trace points or over ranges: two extension lines, a dimension
// line with arrow heads and the value label. Heights, lengths and straight distances
// take their ends by clicks, or by one drag with "preferenses/alternative_measurement".
// Coordinates are carried in double precision, so the shown digits and a change of
// unit give the same length.
class DistanceMeasurement : public ValueMeasurement
{
    Q_OBJECT
public:
    DistanceMeasurement(int type, Plot *plot, const QString &name, bool placeAtOnce, int pointMode);
    ~DistanceMeasurement() override;

    QString groupName() const override { return QStringLiteral("Длины"); }
    void updateLabelText() override;
    virtual CurvePoint pointUnderCursor() const;

    void setFirstPoint(const CurvePoint &p) { mPoint1 = p; }
    void setSecondPoint(const CurvePoint &p) { mPoint2 = p; }
    // The left and the right end, whatever order they were taken in; null when missing.
    const CurvePoint *firstPoint() const;
    const CurvePoint *secondPoint() const;

protected:
    static bool isValid(const CurvePoint &p) { return !p.curve.isNull(); }
    // A missing end refers to its snap point, so it stays where it was last drawn.
    void restoreMissingPoints();
    bool isClickMode() const;
    void setLine(int i, const QPointF &a, const QPointF &b);
    void setDimensionLine(const QPointF &a, const QPointF &b);
    // Moves the snap points, places the label, shows the items and reports the value.
    void showResult(const QPointF &a, const QPointF &b, const QPointF &labelAt, double rotation,
                    Qt::Alignment alignment);
    QString finishLogLine() const override;

    CurvePoint mPoint1;
    CurvePoint mPoint2;

private:
    void onPlotMouseMove(QMouseEvent *event);
    void onDistanceRelease(QMouseEvent *event);
    void handleClick();
    void clickPoint();
    void selectSegment();
    void tryPlacing();

    bool mPlaceAtOnce;
    int mPointMode;
    int mAreasCounted = 0;
    int mClickCount = 0;
    Qt::Alignment mAlignment;
};

class VerticalDistanceMeasurement : public DistanceMeasurement
{
    Q_OBJECT
public:
    explicit VerticalDistanceMeasurement(Plot *plot);
    void recalculate() override;
};

class HorizontalDistanceMeasurement : public DistanceMeasurement
{
    Q_OBJECT
public:
    explicit HorizontalDistanceMeasurement(Plot *plot);
    void recalculate() override;
};

class DirectDistanceMeasurement : public DistanceMeasurement
{
    Q_OBJECT
public:
    explicit DirectDistanceMeasurement(Plot *plot);
    void recalculate() override;
};

class MaxMinDistanceMeasurement : public DistanceMeasurement
{
    Q_OBJECT
public:
    explicit MaxMinDistanceMeasurement(Plot *plot);
    void recalculate() override;
};

// Height between the least-squares lines of two areas, at the middle of each area.
class MeanHeightMeasurement : public DistanceMeasurement
{
    Q_OBJECT
public:
    explicit MeanHeightMeasurement(Plot *plot);
    void recalculate() override;
    CurvePoint pointUnderCursor() const override { return CurvePoint(); }

protected:
    QString finishLogLine() const override { return QStringLiteral("Finished"); }
    // The value kept is fitted over the accepted areas, not the drag's running sums.
    void onPlacingStarted() override { recalculate(); }

private:
    // The area's middle on its least-squares line; false when it has none.
    bool areaMiddle(int range, QPointF *middle);

    DragFit mDragFit;
};
