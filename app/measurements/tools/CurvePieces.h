#pragma once

#include "DrawingItem.h"

#include <QPointF>
#include <QVector>

#include <vector>

// Plane curves as the lines and circular arcs a drawing item holds, each piece within a
// tolerance of the curve. Arcs rather than chords: a curve bends smoothly, so an arc
// through three of its points stays close over a much longer stretch than a chord, and a
// few pieces do. Only circular arcs: the drawing turns as a whole, and an arc piece keeps
// its axes parallel to the plot's.
class CurvePieces
{
public:
    using Piece = DrawingItem::Piece;

    // NotClose: no piece comes within the tolerance of some stretch, however short.
    enum class Result { Done, NotFinite, TooMany, NotClose };

    // The arc of the circle about centre from start over span (radians, counter-clockwise;
    // a negative span runs clockwise and is turned round), its angles as the piece keeps
    // them: 1/16 degree, not rounded.
    static Piece arc(QPointF centre, double radius, double start, double span);
    static Piece line(QPointF start, QPointF end);

    // centre + u cos t + v sin t for t from t0 to t1 (t1 > t0): an ellipse or a circle seen
    // at a slant, an arc of either. One exact arc piece when it is a circle within
    // tolerance / 1000, else pieces within tolerance. At most maxPieces are appended.
    static Result conic(QPointF centre, QPointF u, QPointF v, double t0, double t1, double tolerance,
                        int maxPieces, QVector<Piece> *out);

    // The NURBS curve of the degree over its knots (count of points + degree + 1, not
    // falling) on the knots' inner range; weights empty for a non-rational curve, else one
    // above 0 per point. False from valid() when the description is not such a curve.
    struct Nurbs
    {
        int degree = 0;
        std::vector<double> knots;
        std::vector<QPointF> points;
        std::vector<double> weights;

        bool valid() const;
    };
    static Result nurbs(const Nurbs &curve, double tolerance, int maxPieces, QVector<Piece> *out);
};
