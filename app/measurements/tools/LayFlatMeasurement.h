#pragma once

#include "Measurement.h"
#include "RMS.h"

class QMouseEvent;

// Turns every curve of the plot so that the least-squares line of one range, or of
// two ranges together, becomes level; the first point of the first range stays.
// Snap points turn whole: their curves and their markers.
class LayFlatMeasurement : public Measurement
{
    Q_OBJECT
public:
    LayFlatMeasurement(int type, Plot *plot);

    QString name() const override { return QStringLiteral("Выравнивание"); }
    QString valueText() const override { return QStringLiteral("неизвестно"); }
    double value() const override { return 0.0; }
    QString groupName() const override { return QString(); }
    void setLargeFont(bool) override {}
    void updateLabelText() override {}
    void setHighlighted(bool) override {}

    const Algos::RMS &fitter() const { return mFitter; }

protected:
    // The fit is usable: its slope is a finite number.
    bool hasFiniteFit() const;
    // Turns the plot; a fit without a finite slope turns nothing and asks for a range.
    void levelPlot();
    static void logInfo(const QString &text);

    Algos::RMS mFitter;
};

class LayFlatByOneMeasurement : public LayFlatMeasurement
{
    Q_OBJECT
public:
    explicit LayFlatByOneMeasurement(Plot *plot);
    void recalculate() override;

private:
    void onPlotMouseRelease(QMouseEvent *event);
};

class LayFlatByTwoMeasurement : public LayFlatMeasurement
{
    Q_OBJECT
public:
    explicit LayFlatByTwoMeasurement(Plot *plot);
    void recalculate() override;

private:
    void onPlotMouseRelease(QMouseEvent *event);
};
