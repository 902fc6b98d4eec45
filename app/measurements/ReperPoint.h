#pragma once

#include <QObject>
#include <QPointF>

class Measurement;
class Plot;
class QCPCurve;
class QCPItemTracer;

// A snap point of a measurement tool: a plus marker on the layer "overlay" and a
// one-point curve in the plot's curve registry, through which the selection marker
// can pick the point exactly. Owned by its tool.
class ReperPoint : public QObject
{
    Q_OBJECT
public:
    ReperPoint(Plot *plot, Measurement *owner);
    ~ReperPoint() override;

    QPointF position() const;
    void setPosition(const QPointF &pos);
    // Returns whether the point was highlighted before.
    bool setHighlighted(bool on);
    bool isHighlighted() const;
    Measurement *owner() const { return mOwner; }
    void setVisible(bool visible);
    bool isVisible() const;
    void setSelectable(bool selectable);
    QCPCurve *curve() const { return mCurve; }
    // The snap point whose one-point curve this is, or null.
    static ReperPoint *ofCurve(QCPCurve *curve);
    QCPItemTracer *tracer() const { return mTracer; }

private:
    QCPItemTracer *mTracer;
    Measurement *mOwner;
    Plot *mPlot;
    QCPCurve *mCurve;
};
