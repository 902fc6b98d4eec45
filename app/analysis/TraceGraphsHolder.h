#pragma once

#include <qcustomplot.h>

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
    // "мм", "мкм" or "нм"; any other text keeps the factor.
    void setUnit(const QString &unit, bool rebuild);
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

public slots:
    void graphSelectionChanged(QCPDataSelection selection);

private:
    // The curve's segments sorted by height with the area of each and all after it; they
    // depend on the curve data only, so a pan or zoom reuses them.
    void updateSegments();
    // Puts xValues/yValues on the curve, written over the points it already holds.
    void setCurvePoints();

    QVector<double> segmentHeights;
    QVector<double> areaFrom; // areaFrom[j]: area of segments j and up; one entry more
    int segmentsOfPoints = -1; // curve point count the segments were made for

    // What the parameter plots were last computed from: a replot that only restyles
    // (a selection, a pen) leaves them as they are.
    struct ParamPlotsKey
    {
        int dataVersion = -1;
        int curvePoints = -1;
        int density = -1;
        double unitFactor = 0;
        QCPRange xRange;
        QCPRange yRange;
        bool operator==(const ParamPlotsKey &o) const
        {
            return dataVersion == o.dataVersion && curvePoints == o.curvePoints && density == o.density
                && unitFactor == o.unitFactor && xRange == o.xRange && yRange == o.yRange;
        }
    };
    ParamPlotsKey paramPlotsKey;
    int dataVersion = 0; // counts the rebuilds of xValues/yValues
};

Q_DECLARE_METATYPE(TraceGraphsHolder *)
