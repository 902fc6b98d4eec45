#pragma once

#include "Types.h"

#include <qcustomplot.h>

#include <QObject>
#include <QVector2D>
#include <QVector>

class AdaptiveCurve;
class Plot;

// The amplified deviation graph of a form-deviation tool: a curve of deviations in a
// box beside the measured figure, two axis lines framing the box and a scale along
// axis line 1. Anchored in plot coordinates; the box and the curve's offsets from
// their reference points keep their size in pixels when the graph follows the zoom.
// The owning tool writes the public fields directly.
class ErrorGraph : public QObject
{
    Q_OBJECT
public:
    explicit ErrorGraph(Plot *plot);
    ~ErrorGraph() override;

    void setAxisLine(int i, const QVector2D &start, const QVector2D &end);
    double tickStep() const;
    void updatePens();
    void setHighlighted(bool on);
    void clearTicks();
    // Takes the curve, the axis lines and the scale off the picture until the next drawing.
    void clear();
    void rebuildScale(double length, const QString &unit);
    void setData(const QVector<double> &x, const QVector<double> &y);
    void updateAxisLines();
    void rebuildCurve();
    void onPlotRangeChanged();

    AdaptiveCurve *curve() const { return mCurve; }
    QCPItemLine *axisLine(int i) const { return mAxisLines[i]; }
    const QVector<QCPItemLine *> &tickLines() const { return mTickLines; }
    const QVector<QCPItemText *> &tickLabels() const { return mTickLabels; }

    QVector2D axisEnd[2];
    QVector2D axisStart[2];
    double valueMax = 0;
    double valueMin = 0;
    // Reference points of the curve: column 0 x, column 1 y; owned.
    TData *source = nullptr;
    bool followsZoom = false;

private:
    void onMouseWheel();

    AdaptiveCurve *mCurve;
    QPointF mAxisPixelOffset[2];
    QVector<double> mPointPixelDx;
    QVector<double> mPointPixelDy;
    QCPRange mStoredXRange{0, 0};
    QCPRange mStoredYRange{0, 0};
    QCPItemLine *mAxisLines[2];
    Plot *mPlot;
    QVector<QCPItemLine *> mTickLines;
    QVector<QCPItemText *> mTickLabels;
    bool mHighlighted = false;
};
