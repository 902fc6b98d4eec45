/*
 * Sets a circle of fixed radius onto a range of curve points in two stages. findCentre walks the
 * centre in compass steps to lower a radial cost, then fitVertical slides it up or down until it
 * rests against the points. place runs the two stages in that order and stops at the first
 * failure; both stages reject non-finite input and give up after maxMoves moves. radiusInUnit
 * converts a radius between length units by their sizes in nanometres.
 */
#include "FixedRadiusSearch.h"

#include <QtMath>

namespace FixedRadiusSearch {

double cost(CurveDataIterator begin, CurveDataIterator end, const QPointF &centre, double radius,
            Cost kind)
{
    // Each term is taken as an absolute value, so points inside and outside the circle both add to
    // the cost. The squared form needs no square root per point.
    if (kind == Cost::Distance) {
        double sum = 0;
        for (auto it = begin; it != end; ++it)
            sum += qAbs(radius - std::hypot(it->key - centre.x(), it->value - centre.y()));
        return sum;
    }
    long double sum = 0;
    const long double r2 = (long double)radius * radius;
    for (auto it = begin; it != end; ++it) {
        const long double dx = it->key - centre.x();
        const long double dy = it->value - centre.y();
        const long double d = r2 - (dx * dx + dy * dy);
        sum += d < 0 ? -d : d;
    }
    return double(sum);
}

bool allPointsOutside(CurveDataIterator begin, CurveDataIterator end, const QPointF &centre,
                      double radius)
{
    const double r2 = radius * radius;
    for (auto it = begin; it != end; ++it) {
        const double dx = it->key - centre.x();
        const double dy = it->value - centre.y();
        // Written as a negated greater-than, so a NaN distance counts as not outside.
        if (!(dx * dx + dy * dy > r2))
            return false;
    }
    return true;
}

static bool usable(const QPointF &centre, double radius)
{
    return qIsFinite(centre.x()) && qIsFinite(centre.y()) && qIsFinite(radius) && radius > 0;
}

// Whether maxMoves moves of the first, largest step can bring the centre within reach of
// the points at all; a start beyond that would end at the cap after a long, useless walk.
static bool withinReach(CurveDataIterator begin, CurveDataIterator end, const QPointF &centre,
                        double radius)
{
    // The bounding box of the points; findCentre has already ensured that begin != end.
    double x0 = begin->key, x1 = x0, y0 = begin->value, y1 = y0;
    for (auto it = begin; it != end; ++it) {
        x0 = qMin(x0, it->key);
        x1 = qMax(x1, it->key);
        y0 = qMin(y0, it->value);
        y1 = qMax(y1, it->value);
    }
    // The centre's distance to the box along each axis, zero inside it. With radius 10 the reach
    // is 10000·1 + 10 = 10010.
    const double dx = qMax(0.0, qMax(x0 - centre.x(), centre.x() - x1));
    const double dy = qMax(0.0, qMax(y0 - centre.y(), centre.y() - y1));
    return std::hypot(dx, dy) <= maxMoves * 0.1 * radius + radius;
}

bool findCentre(CurveDataIterator begin, CurveDataIterator end, QPointF *centre, double radius,
                Cost kind)
{
    if (!usable(*centre, radius) || begin == end || !withinReach(begin, end, *centre, radius))
        return false;
    // The step starts at a tenth of the radius and halves whenever no neighbour is strictly
    // cheaper. The loop ends after 14 halvings, when 0.1/2^14 ≈ 6.1e-6 falls below 1e-5.
    double step = 0.1 * radius;
    double current = cost(begin, end, *centre, radius, kind);
    int moves = 0;
    while (step > radius * 1e-5) {
        const QPointF candidates[4] = {*centre + QPointF(step, 0), *centre - QPointF(step, 0),
                                       *centre + QPointF(0, step), *centre - QPointF(0, step)};
        int best = -1;
        double bestCost = current;
        for (int i = 0; i < 4; ++i) {
            const double c = cost(begin, end, candidates[i], radius, kind);
            if (c < bestCost) {
                bestCost = c;
                best = i;
            }
        }
        // Halving the step does not count as a move; only accepted moves use up maxMoves.
        if (best < 0) {
            step /= 2;
            continue;
        }
        // The cap is checked before the move, so on failure *centre holds the last accepted
        // centre.
        if (++moves > maxMoves)
            return false;
        *centre = candidates[best];
        current = bestCost;
    }
    return true;
}

bool fitVertical(CurveDataIterator begin, CurveDataIterator end, QPointF *centre, double radius)
{
    if (!usable(*centre, radius) || begin == end)
        return false;
    // A point level with the centre counts as below.
    int above = 0;
    int below = 0;
    for (auto it = begin; it != end; ++it)
        (it->value > centre->y() ? above : below) += 1;
    double step = radius / 10;
    int moves = 0;
    while (step > radius * 1e-5) {
        const double y0 = centre->y();
        const bool clearHere = allPointsOutside(begin, end, *centre, radius);
        const bool clearUp = allPointsOutside(begin, end, QPointF(centre->x(), y0 + step), radius);
        const bool clearDown = allPointsOutside(begin, end, QPointF(centre->x(), y0 - step), radius);
        double y = y0;
        // With most points below, the circle moves down while the position below is clear, and up
        // while both here and below are blocked; with most above, the reverse. Equal counts match
        // no branch, so the step only halves and the centre is returned unchanged.
        if (clearDown && above < below)
            y = y0 - step;
        else if (!clearDown && !clearHere && above < below)
            y = y0 + step;
        else if (above > below && clearUp)
            y = y0 + step;
        else if (!clearHere && !clearUp && above > below)
            y = y0 - step;
        // A step lost in the rounding of y counts as no move.
        if (y == y0) {
            step /= 2;
            continue;
        }
        if (++moves > maxMoves)
            return false;
        centre->setY(y);
    }
    return true;
}

namespace {

// Size of a unit in nanometres; -1 for an unknown one.
double nmPerUnit(const QString &suffix)
{
    // Units not listed here give -1, which radiusInUnit treats as unknown.
    if (suffix == QStringLiteral("мм"))
        return 1e6;
    if (suffix == QStringLiteral("мкм"))
        return 1e3;
    if (suffix == QStringLiteral("нм"))
        return 1;
    return -1;
}

// Axis unit indexes 0, 1 and 2 use the same sizes as the suffixes above, 1e6, 1e3 and 1.
double nmPerUnit(int axisUnit)
{
    switch (axisUnit) {
    case 0:
        return 1e6;
    case 1:
        return 1e3;
    case 2:
        return 1;
    default:
        return -1;
    }
}

} // namespace

double radiusInUnit(double radius, const QString &fromSuffix, int axisUnit)
{
    const double from = nmPerUnit(fromSuffix);
    const double to = nmPerUnit(axisUnit);
    // Example: 0.5 with suffix "мм" and axis unit 1 gives 0.5 × (1e6 / 1e3) = 500.
    return from > 0 && to > 0 && from != to ? radius * (from / to) : radius;
}

bool place(CurveDataIterator begin, CurveDataIterator end, QPointF *centre, double radius,
           Cost kind)
{
    // The && skips fitVertical when findCentre fails; otherwise fitVertical starts from the centre
    // findCentre found.
    return findCentre(begin, end, centre, radius, kind) && fitVertical(begin, end, centre, radius);
}

} // namespace FixedRadiusSearch
