#pragma once

#include "Measurement.h"

#include <QPointF>

class QMouseEvent;

// The highest and the lowest data point of a range, the first of equal ones; false when
// the range holds no point.
bool rangeExtremes(const Segment &range, QPointF *high, QPointF *low);

// Marks an extreme data point of a dragged range with a snap point, a target for
// later tools. No value, no label; finished by the release of a valid range.
class AdditionalGeometrySelection : public Measurement
{
    Q_OBJECT
public:
    AdditionalGeometrySelection(int type, Plot *plot, const QString &name);

    QString name() const override { return mToolName; }
    QString valueText() const override { return QString(); }
    double value() const override { return 0.0; }
    void recalculate() override;
    QString groupName() const override { return QStringLiteral("Доп геометрия Линии"); }
    void setLargeFont(bool) override {}
    void updateLabelText() override {}
    void setHighlighted(bool) override {}

protected:
    // The highest point, or else the lowest.
    virtual bool marksHighest() const = 0;

private:
    void onPlotMouseRelease(QMouseEvent *event);

    QString mToolName;
};

class FindMaxPoint : public AdditionalGeometrySelection
{
    Q_OBJECT
public:
    explicit FindMaxPoint(Plot *plot);

protected:
    bool marksHighest() const override { return true; }
};

class FindMinPoint : public AdditionalGeometrySelection
{
    Q_OBJECT
public:
    explicit FindMinPoint(Plot *plot);

protected:
    bool marksHighest() const override { return false; }
};
