#pragma once

#include <qcustomplot.h>

#include <QPointer>
#include <QVector>

// A whole imported drawing as one plot item: its lines and arcs are plain numbers in plot
// coordinates, painted in one pass. One item to register, move, turn and delete, however
// many pieces the drawing has; a plot item per piece costs the plot a list scan each.
class DrawingItem : public QCPAbstractItem
{
    Q_OBJECT
    Q_PROPERTY(QPen pen READ pen WRITE setPen)
    Q_PROPERTY(QPen selectedPen READ selectedPen WRITE setSelectedPen)
public:
    // A straight line from p1 to p2, or an arc of the axis-parallel ellipse about the centre
    // p1 with the half-axes p2, its angles in 1/16 degree counter-clockwise from three
    // o'clock as the arc item counts them, but not rounded.
    struct Piece
    {
        enum Kind { Line, Arc };
        Kind kind = Line;
        QPointF p1;
        QPointF p2;
        double startAngle = 0;
        double spanAngle = 5760;
    };

    // On the axes of the plot's main axis rectangle.
    explicit DrawingItem(QCustomPlot *parentPlot);

    void setPieces(QVector<Piece> pieces);
    const QVector<Piece> &pieces() const { return mPieces; }
    int size() const { return mPieces.size(); }

    // Union of the lines' spans and the boxes of what the arcs draw (normalised); empty
    // without pieces.
    QRectF bounds() const;
    void moveBy(double dx, double dy);
    // Counter-clockwise by angle (radians) about origin. Arcs keep their axes parallel to
    // the plot's: their centres turn and their angles grow by the turn.
    void rotateBy(double angle, QPointF origin);
    // Of p to the segment from a to b (a point when a == b), in the coordinates given.
    static double squaredDistanceToSegment(QPointF p, QPointF a, QPointF b);

    QPen pen() const { return mPen; }
    QPen selectedPen() const { return mSelectedPen; }
    void setPen(const QPen &pen) { mPen = pen; }
    void setSelectedPen(const QPen &pen) { mSelectedPen = pen; }

    // Pixels from pos to the nearest piece: to an arc along the ray from its centre where
    // the ray meets it, else to its nearer end.
    double selectTest(const QPointF &pos, bool onlySelectable,
                      QVariant *details = nullptr) const override;

protected:
    void draw(QCPPainter *painter) override;

private:
    QPen mainPen() const { return mSelected ? mSelectedPen : mPen; }

    QVector<Piece> mPieces;
    QPointer<QCPAxis> mKeyAxis;
    QPointer<QCPAxis> mValueAxis;
    mutable QRectF mBounds;
    mutable bool mBoundsValid = false;
    QPen mPen{Qt::black, 1, Qt::SolidLine};
    QPen mSelectedPen{Qt::blue, 2, Qt::SolidLine};
};
