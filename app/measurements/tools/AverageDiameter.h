#pragma once

#include "ClickDistanceMeasurement.h"
#include "RMS.h"

class QCPItemLine;
class QMouseEvent;

// A construction line placed by one click on a trace: the least-squares line of the whole
// trace, then moved and tilted until the spans between its successive crossings with the
// trace are as equal as possible (a thread's average-diameter line).
class AverageDiameter : public ClickDistanceMeasurement
{
    Q_OBJECT
public:
    explicit AverageDiameter(Plot *plot);
    ~AverageDiameter() override;

    QCPItemLine *diameterLine() const { return mDiameterLine; }

    // Runs the whole search on a curve and finishes; public for the tests.
    void placeOn(QCPCurve *curve);
    // Σ |mean − span| over the spans between crossings, 1e100 when they vanish or jump.
    double crossingSpread();

private:
    void onPlotMouseRelease(QMouseEvent *event);
    void applyPens() override;
    void shiftLine(double s);
    void tiltLine(double degrees);
    void updateLine();
    // One pattern search along a move; returns the cost it ends at.
    template <typename Move>
    double search(Move move, double startStep, double minStep);

    Algos::RMS mFitter;
    int mFirstCrossingCount = -1;
    QCPItemLine *mDiameterLine = nullptr;
    QCPCurve *mCurve = nullptr;
    double mFirstX = 0;
    double mLastX = 0;
};
