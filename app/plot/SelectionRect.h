#pragma once

#include <qcustomplot.h>

#include <QPointer>

// The plot's selection rectangle. In range mode it remembers the curve a drag
// selects on and where that range starts; it is not drawn while the plot shows
// its selection marker (the selected range shows on the curve itself).
class SelectionRect : public QCPSelectionRect
{
    Q_OBJECT
public:
    explicit SelectionRect(QCustomPlot *parentPlot);

    QCPCurve *targetCurve() const { return mTargetCurve; }
    QPoint startPoint() const { return mStartPoint; }
    void setTarget(QCPCurve *curve, const QPoint &startPoint);

    bool drawRect() const { return mDrawRect; }
    void setDrawRect(bool draw) { mDrawRect = draw; }

protected:
    void startSelection(QMouseEvent *event) override;
    void draw(QCPPainter *painter) override;

private:
    QPointer<QCPCurve> mTargetCurve;
    QPoint mStartPoint;
    bool mDrawRect = true;
};
