#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QVector>

class Plot;
class QCPAbstractItem;
class QCPItemArc;
class QCPItemLine;
class QCPItemPixmap;

// A group of plot items (an imported drawing, usually one DrawingItem) that move and
// rotate together, with a dashed frame, a rotate handle above it and an accept button
// beside it. Removes its items from the plot when destroyed.
class CompositeShape : public QObject
{
    Q_OBJECT
public:
    explicit CompositeShape(Plot *plot);
    ~CompositeShape() override;

    void addItems(const QVector<QCPAbstractItem *> &items);
    void addItem(QCPAbstractItem *item);
    const QList<QCPAbstractItem *> &items() const { return mItems; }

    // How far outside its frame, in pixels, a press still takes the shape.
    static constexpr double hitMargin = 4;

    // Bounds of the lines, ellipses, arcs, rectangles and drawings, 5 % larger on every
    // side.
    QRectF boundingRect() const;
    // Within the frame or hitMargin pixels of it; never for a shape without items.
    bool contains(const QPointF &p) const;
    void moveTo(const QPointF &p);
    void moveBy(double dx, double dy);
    // Turns counter-clockwise about origin() to angle a (radians).
    void rotateTo(double a);
    void rotateBy(double d);
    void setSelected(bool on);
    bool isSelected() const { return mSelected; }
    void freeze() { mFrozen = true; }
    bool isFrozen() const { return mFrozen; }
    bool hitsRotateHandle(const QPointF &p) const;
    bool hitsAcceptButton(const QPointF &p) const;

    QPointF origin() const { return mOrigin; }
    double angle() const { return mAngle; }
    const QVector<QCPItemLine *> &frame() const { return mFrame; }
    QCPItemPixmap *rotateHandle() const { return mRotateHandle; }
    QCPItemPixmap *acceptButton() const { return mAcceptButton; }

public slots:
    void updateDecorations();

signals:
    void shapeMoved();
    void shapeRotated();

private:
    Plot *mPlot;
    QList<QCPAbstractItem *> mItems;
    QVector<QCPItemLine *> mFrame;
    QCPItemPixmap *mRotateHandle;
    QCPItemPixmap *mAcceptButton;
    QPointF mOrigin{0, 0};
    double mAngle = 0;
    bool mSelected = false;
    bool mFrozen = false;
    QMap<QCPItemArc *, double> mArcStartAngles;
    QMap<QCPItemArc *, double> mArcRotations;
};
