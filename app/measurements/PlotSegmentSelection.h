#pragma once

#include "Segment.h"

#include <qcustomplot.h>

#include <QObject>
#include <QPointer>

class Plot;

// Selects a contiguous run of data points of one curve by a left-button drag and
// reports it on every move and on release. In the symmetric mode the press point
// is the centre of the range.
class PlotSegmentSelection : public QObject
{
    Q_OBJECT
public:
    explicit PlotSegmentSelection(Plot *plot);

    void setEnabled(bool enabled, bool symmetric);
    bool isEnabled() const { return mEnabled; }
    bool isSymmetric() const { return mSymmetric; }
    bool isSelecting() const { return mSelecting; }
    void setTraceCurveCount(int n) { mTraceCurveCount = n; }
    void clearSelection();
    QCPDataRange currentRange() const;
    QCPCurve *curve() const { return mCurve; }
    int startIndex() const { return mStartIndex; }
    int endIndex() const { return mEndIndex; }

    // The selectable curve hit at pos in registry order (nearer hits win by a whole
    // pixel), with the hit data index; null when none counts.
    QCPCurve *pickCurveAt(const QPoint &pos, int *index) const;
    // Index of the curve's data point hit at pos, -1 when none.
    static int hitIndex(QCPCurve *curve, const QPoint &pos);
    // The point on the other side of start at the distance of end from it.
    int extendAlongCurve(int start, int end) const;

public slots:
    void onMousePress(QMouseEvent *event);
    void onMouseMove(QMouseEvent *event);
    void onMouseRelease(QMouseEvent *event);

signals:
    void selectionChanged(QCPDataRange range, QCPCurve *curve);

private:
    void reportRange();

    Plot *mPlot;
    // Guarded: a snap point's curve, picked in the symmetric mode, goes with its tool.
    QPointer<QCPCurve> mCurve;
    bool mEnabled = false;
    bool mSelecting = false;
    bool mSymmetric = false;
    int mStartIndex = -1;
    int mEndIndex = -1;
    int mTraceCurveCount = 0;
};
