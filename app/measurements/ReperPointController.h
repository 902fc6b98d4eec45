#pragma once

#include <QMap>
#include <QObject>

class Plot;
class QMouseEvent;
class ReperPoint;

// Knows the placed snap points of one plot and snaps the mouse cursor onto a point
// of a finished tool when it comes within 4 pixels (Manhattan distance).
class ReperPointController : public QObject
{
    Q_OBJECT
public:
    explicit ReperPointController(Plot *plot);

    void setSelectable(bool selectable);
    QList<ReperPoint *> points() const { return mPoints.keys(); }

public slots:
    void reperPointChanged(ReperPoint *p);
    void reperPointRemoved(ReperPoint *p);
    void mouseMove(QMouseEvent *e);

private:
    Plot *mPlot;
    QMap<ReperPoint *, ReperPoint *> mPoints;
};
