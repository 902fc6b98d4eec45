#pragma once

#include "ClickDistanceMeasurement.h"
#include "CurvatureMeasurement.h"
#include "Measurement.h"

#include <QPointF>

#include <functional>

class QMouseEvent;

// A tool of any code that takes `ranges` dragged ranges, one per drag, then stops the
// selection and finishes on the next release. Its value is the number of points
// selected.
class RangeToolDouble : public Measurement
{
    Q_OBJECT
public:
    RangeToolDouble(int code, Plot *plot, int ranges = 1);

    QString name() const override { return QStringLiteral("Участки"); }
    QString valueText() const override { return QString::number(value()); }
    double value() const override;
    void recalculate() override { ++recalculations; }
    QString groupName() const override { return QString(); }
    void setLargeFont(bool) override {}
    void updateLabelText() override {}
    void setHighlighted(bool on) override { mHighlighted = on; }

    // Runs after finish() and before measurementFinished, as a levelling tool turns
    // the curves there.
    std::function<void(RangeToolDouble *)> onFinishing;
    int recalculations = 0;

private:
    void onRelease(QMouseEvent *event);

    int mRanges;
    bool mAllSelected = false;
};

// A horizontal line (code 25) through the point the selection marker picked at the
// click, or through the clicked position when the marker has none.
class LineDouble : public ClickDistanceMeasurement
{
    Q_OBJECT
public:
    explicit LineDouble(Plot *plot);
    // The equidistant line: finished on construction.
    LineDouble(Plot *plot, const QVector<double> &coefficients);

    QString valueText() const override { return QString::number(value()); }
    double value() const override { return coefficients.value(1); }
    void recalculate() override {}
    QString groupName() const override { return QString(); }
    void setLargeFont(bool) override {}
    void updateLabelText() override {}
    void setHighlighted(bool on) override { mHighlighted = on; }
    QPointF linePoint() const override { return QPointF(0, coefficients.value(1)); }
    QPointF lineDirection() const override { return QPointF(1, 0); }

private:
    void onRelease(QMouseEvent *event);
};

// A circle of the given centre and radius; finishes on the release of its press.
class CircleDouble : public CurvatureMeasurement
{
    Q_OBJECT
public:
    CircleDouble(Plot *plot, const QPointF &centre, double radius, int type = 23);

    QString name() const override { return QStringLiteral("Окружность"); }
    QString valueText() const override { return QString::number(value()); }
    double value() const override { return mCircleRadius; }
    void recalculate() override {}
    QString groupName() const override { return QString(); }
    void setLargeFont(bool) override {}
    void updateLabelText() override {}
    void setHighlighted(bool on) override { mHighlighted = on; }

private:
    void onRelease();
};
