#pragma once

#include <QList>
#include <QObject>
#include <QPointF>

class CompositeShape;
class Plot;

// Event filter on the plot that turns left presses and drags into selecting,
// moving, rotating and accepting composite shapes. Consumed events never reach
// the plot's mouse signals.
class ShapeManipulator : public QObject
{
    Q_OBJECT
public:
    enum Mode { Idle = 0, Moving = 1, Rotating = 2, Accepted = 3 };

    explicit ShapeManipulator(Plot *plot);

    void addShape(CompositeShape *shape);
    CompositeShape *current() const { return mCurrent; }
    int mode() const { return mMode; }

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void shapeAccepted();

private:
    bool press(const QPointF &p);
    void drag(const QPointF &p);

    Plot *mPlot;
    QList<CompositeShape *> mShapes;
    CompositeShape *mCurrent = nullptr;
    int mMode = Idle;
    QPointF mDragPoint{0, 0};
    double mStartAngle = 0;
};
