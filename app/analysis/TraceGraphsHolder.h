#pragma once

#include "Types.h"

#include <qcustomplot.h>

#include <QFutureWatcher>
#include <QObject>
#include <QVector>

class AbstractTrace;
class AdaptiveCurve;
class XAxisMarker;

// Everything one trace shows in the profile window: its curve on the profile plot, its
// histogram and material-ratio graphs, the R line and the picked level across the three
// plots, and the two markers of a range selected on the curve. Nothing here replots: the
// callers replot the plots they changed. The trace is not owned.
class TraceGraphsHolder : public QObject
{
    Q_OBJECT
public:
    TraceGraphsHolder(AbstractTrace *trace, QCustomPlot *profilePlot, QCustomPlot *histogramPlot,
                      QCustomPlot *materialRatioPlot);
    ~TraceGraphsHolder() override;

    // Curve data from the trace's working table, relative to the drawing baseline, in the
    // display unit; with rLine the quadratic trend and its RMS line, with rFit as well the
    // profile straightened along it.
    void rebuildData(bool rLine, bool rFit);

    // What rebuildData computes, by value, so that a worker can compute it from a copy of
    // the working table; applyCurve puts it on the curve on the GUI thread.
    struct CurveInput
    {
        TData table;
        double downer = 0;
        double unitFactor = 1;
        bool rLine = false;
        bool rFit = false;
        // The curve's points made as well: applying them then costs nothing on the GUI
        // thread (a worker's job).
        bool makePoints = false;
    };
    struct CurveData
    {
        QVector<double> x;
        QVector<double> y;
        QVector<double> fit;
        QVector<QCPCurveData> points;
        bool pointsMade = false;
        double rms = 0;
        bool rLine = false;
        bool rFit = false;
        // Extents of x and y; count 0 without points.
        int count = 0;
        double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    };
    // The input rebuildData would use now: the trace's working table, the baseline and unit.
    CurveInput curveInput(bool rLine, bool rFit) const;
    static CurveData computeCurve(const CurveInput &input);
    void applyCurve(const CurveData &curve);
    // "мм", "мкм" or "нм"; any other text keeps the factor.
    void setUnit(const QString &unit, bool rebuild);
    // The factor of that unit from µm; fallback for any other text.
    static double unitFactorOf(const QString &unit, double fallback);
    // Room for that many points on the curve, so that points appended while a trace is
    // read do not copy the curve each time its storage fills up.
    void reserveCurvePoints(int points);
    int reservedCurvePoints() const { return curveCapacity; }
    // Takes every point off the curve.
    void clearCurve();
    void setPointsMode(bool points);
    void setVisible(bool visible);
    void setSelected(bool selected);
    void updatePens();
    // Level lines at the material-ratio point nearest to the click (ratio %, level).
    void showLevelAt(double ratio, double level);
    // Keeps the raw points of the trace whose converted x lies within the selected x span.
    void cropToSelection();
    // Histogram and material ratio of what the profile plot shows; false, touching
    // nothing, when neither the curve nor the plot's ranges changed since the last time.
    bool recalcParamPlots();
    // The same for the window's replots: a long curve is counted on a worker thread and
    // its result set on this one (paramPlotsReady), the latest ranges winning; a short
    // one at once. True when the graphs changed already.
    bool requestParamPlots();
    // Whether a worker still counts this holder's parameter plots.
    bool paramPlotsPending() const { return paramPlotsRunning; }

    // Curves of more points than this are counted on a worker.
    static constexpr int workerPoints = 50000;

    AbstractTrace *trace;
    QVector<QCustomPlot *> plots;
    AdaptiveCurve *mainCurve;
    QVector<QCPItemStraightLine *> rmsLines;
    QVector<QCPItemStraightLine *> levelLines;
    XAxisMarker *leftMarker;
    XAxisMarker *rightMarker;
    QCPGraph *histogramGraph;
    QCPGraph *materialRatioGraph;
    QVector<double> xValues;
    QVector<double> yValues;
    QVector<double> fitValues;
    QVector<double> materialRatio;
    QVector<double> materialRatioLevels;
    double rms = 0;
    int histogramDensity;
    bool levelLinesShown = false;
    bool markersShown = false;
    double unitFactor = 1.0;
    bool rFitEnabled = false;
    bool rLineEnabled = false;
    bool selected = false;

signals:
    // A worker's histogram and material ratio are now on the graphs.
    void paramPlotsReady();

public slots:
    void graphSelectionChanged(QCPDataSelection selection);

private:
    // Puts xValues/yValues on the curve, written over the points it already holds.
    void setCurvePoints();

    // The curve's segments sorted by height with the area of each and all after it
    // (areaFrom[j]: area of segments j and up; one entry more); they depend on the curve
    // data only, so a pan or zoom reuses them.
    QVector<double> segmentHeights;
    QVector<double> areaFrom;

    // What the parameter plots are computed from: a replot that only restyles (a
    // selection, a pen) leaves them as they are.
    struct ParamPlotsKey
    {
        int dataVersion = -1;
        int density = -1;
        double unitFactor = 0;
        QCPRange xRange;
        QCPRange yRange;
        bool operator==(const ParamPlotsKey &o) const
        {
            return dataVersion == o.dataVersion && density == o.density
                && unitFactor == o.unitFactor && xRange == o.xRange && yRange == o.yRange;
        }
    };
    // Everything one computation of the parameter plots needs, by value: a worker never
    // touches the holder, the trace or the plots.
    struct ParamPlotsJob
    {
        ParamPlotsKey key;
        QVector<double> x;
        QVector<double> y;
        QVector<double> segmentHeights; // empty: made by the job
        QVector<double> areaFrom;
    };
    struct ParamPlotsResult
    {
        ParamPlotsKey key;
        TData histogram;
        QVector<double> levels;
        QVector<double> ratio;
        QVector<double> segmentHeights;
        QVector<double> areaFrom;
    };
    ParamPlotsKey currentParamPlotsKey() const;
    ParamPlotsJob paramPlotsJob(const ParamPlotsKey &key) const;
    static ParamPlotsResult computeParamPlots(const ParamPlotsJob &job);
    void applyParamPlots(const ParamPlotsResult &result);
    void startParamPlotsJob(const ParamPlotsKey &key);
    void onParamPlotsJobDone();

    int curveCapacity = 0;
    ParamPlotsKey shownKey; // what the graphs show
    ParamPlotsKey wantedKey; // what the plot asked for last
    int dataVersion = 0; // counts the rebuilds of xValues/yValues
    int segmentsVersion = -1; // dataVersion the segments were made for
    bool paramPlotsRunning = false;
    QFutureWatcher<ParamPlotsResult> paramPlotsWatcher;
};

Q_DECLARE_METATYPE(TraceGraphsHolder *)
