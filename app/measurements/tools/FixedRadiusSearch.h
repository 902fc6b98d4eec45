#pragma once

#include "CurveRange.h"

#include <QPointF>
#include <QString>

// Places a circle of a given radius onto a range of points: a pattern search of the centre
// that minimises a radial cost, then a vertical move that sets the circle onto the points
// from the side where most of them lie, with every point outside it.
//
// Each search moves only to a strictly lower cost, so ties cannot make it swing, and gives up
// after maxMoves moves: a nearly straight range puts the start centre so far away that the
// walk to it would freeze the window at every mouse move.
namespace FixedRadiusSearch {

constexpr int maxMoves = 10000;

enum class Cost {
    // Σ |R − distance|
    Distance,
    // Σ |R² − distance²|, summed in extended precision
    SquaredDistance,
};

double cost(CurveDataIterator begin, CurveDataIterator end, const QPointF &centre, double radius,
            Cost kind);
// True when every point lies strictly farther than radius from centre.
bool allPointsOutside(CurveDataIterator begin, CurveDataIterator end, const QPointF &centre,
                      double radius);
// False (centre unusable) for a non-finite start or radius, or when the move cap is reached.
bool findCentre(CurveDataIterator begin, CurveDataIterator end, QPointF *centre, double radius,
                Cost kind);
bool fitVertical(CurveDataIterator begin, CurveDataIterator end, QPointF *centre, double radius);
// Both steps; false when either fails.
bool place(CurveDataIterator begin, CurveDataIterator end, QPointF *centre, double radius,
           Cost kind);

// A given radius, held in the unit of a suffix ("мм", "мкм", "нм"), in the display unit
// of a view/axis_unit; unchanged when either unit is unknown.
double radiusInUnit(double radius, const QString &fromSuffix, int axisUnit);

} // namespace FixedRadiusSearch
