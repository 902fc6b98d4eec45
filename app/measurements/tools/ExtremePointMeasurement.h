#pragma once

#include "Measurement.h"

class QMouseEvent;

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
    // Whether a candidate value replaces the current extreme.
    virtual bool replaces(double candidate, double current) const = 0;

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
    bool replaces(double candidate, double current) const override { return candidate > current; }
};

class FindMinPoint : public AdditionalGeometrySelection
{
    Q_OBJECT
public:
    explicit FindMinPoint(Plot *plot);

protected:
    bool replaces(double candidate, double current) const override { return candidate < current; }
};
