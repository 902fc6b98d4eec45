#pragma once

#include <qcustomplot.h>

// An elliptic arc inside the rectangle spanned by two positions (DXF arcs,
// circles and ellipses, the angle tool). Angles are in 1/16 degree as for
// QPainter::drawArc: 0 at three o'clock, positive counter-clockwise on screen.
// The hit test takes the whole ellipse, whatever the angles.
class QCPItemArc : public QCPAbstractItem
{
    Q_OBJECT
    Q_PROPERTY(QPen pen READ pen WRITE setPen)
    Q_PROPERTY(QPen selectedPen READ selectedPen WRITE setSelectedPen)
    Q_PROPERTY(QBrush brush READ brush WRITE setBrush)
    Q_PROPERTY(QBrush selectedBrush READ selectedBrush WRITE setSelectedBrush)
public:
    explicit QCPItemArc(QCustomPlot *parentPlot);

    QPen pen() const { return mPen; }
    QPen selectedPen() const { return mSelectedPen; }
    QBrush brush() const { return mBrush; }
    QBrush selectedBrush() const { return mSelectedBrush; }
    void setPen(const QPen &pen) { mPen = pen; }
    void setSelectedPen(const QPen &pen) { mSelectedPen = pen; }
    void setBrush(const QBrush &brush) { mBrush = brush; }
    void setSelectedBrush(const QBrush &brush) { mSelectedBrush = brush; }

    double selectTest(const QPointF &pos, bool onlySelectable,
                      QVariant *details = nullptr) const override;

    QCPItemPosition *const topLeft;
    QCPItemPosition *const bottomRight;
    int startAngle = 0;
    int spanAngle = 5760;

protected:
    void draw(QCPPainter *painter) override;

private:
    QPen mainPen() const { return mSelected ? mSelectedPen : mPen; }
    QBrush mainBrush() const { return mSelected ? mSelectedBrush : mBrush; }

    QPen mPen{Qt::black, 1, Qt::SolidLine};
    QPen mSelectedPen{Qt::blue, 2, Qt::SolidLine};
    QBrush mBrush{Qt::NoBrush};
    QBrush mSelectedBrush{Qt::NoBrush};
};
