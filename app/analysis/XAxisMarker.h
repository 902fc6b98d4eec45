#pragma once

#include <QObject>

class QCPAxis;
class QCPItemStraightLine;
class QCPItemText;

// A vertical line through an x position of a plot, with the x value written above the
// axis rectangle. Hidden until shown; its items leave the plot with it.
class XAxisMarker : public QObject
{
    Q_OBJECT
public:
    // The axis is also the marker's parent.
    explicit XAxisMarker(QCPAxis *axis);
    ~XAxisMarker() override;

    void setPosition(double x);
    void setVisible(bool visible);

    QCPAxis *axis;
    QCPItemStraightLine *line;
    QCPItemText *label;
};
