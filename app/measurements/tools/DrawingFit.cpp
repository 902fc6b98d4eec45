/*
 * Places a drawing by coordinate search. fitDrawing() runs passes of fitTranslation(), which steps
 * vertically then horizontally through fitAlong(), followed by fitRotation(). The passes stop when
 * the cost changes by less than m_settledCost, turns non-finite, afterPass returns false, or
 * maxPasses runs out. Each search probes one step forward and one back, then returns to its place
 * before choosing. PlacedDrawing is the target: it tracks an origin and an angle and maps each
 * profile point back by the inverse move. Its cost sums the squared distances to the nearest moved
 * or fixed piece, weighed in chunks on the thread pool.
 */
#include "DrawingFit.h"

#include <QDebug>
#include <QtConcurrent>

#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

// Steps scale with unitFactor. For example, with 10 the first step is 10, the smallest 0.01 and
// the settled cost 0.1·100 = 10.
DrawingFit::DrawingFit(Target &target, double unitFactor)
    : m_target(target)
    , m_firstStep(unitFactor)
    , m_smallestStep(0.001 * unitFactor)
    , m_settledCost(0.1 * unitFactor * unitFactor)
{
}

void DrawingFit::fitAlong(double ux, double uy)
{
    double step = m_firstStep;
    double current = m_target.cost();
    // Equal costs halve the step; a non-finite cost compares false and halves it too.
    for (int moves = 0; moves < maxMovesPerSearch; ++moves) {
        m_target.moveBy(ux * step, uy * step);
        const double forward = m_target.cost();
        m_target.moveBy(-2 * ux * step, -2 * uy * step);
        const double backward = m_target.cost();
        // After both probes the target stands where it started, so only the move chosen below
        // changes its place.
        m_target.moveBy(ux * step, uy * step);
        // The search moves forward only when that beats both staying and going back. For example,
        // current 5, forward 3 and backward 4 moves forward and sets current to 3.
        if (current > forward && forward < backward) {
            m_target.moveBy(ux * step, uy * step);
            current = forward;
        } else if (forward > backward && current > backward) {
            m_target.moveBy(-ux * step, -uy * step);
            current = backward;
        } else {
            // Starting from unitFactor, ten halvings bring the step to about 0.00098·unitFactor,
            // which is at or below the smallest step and ends the search.
            step /= 2;
            if (step <= m_smallestStep)
                break;
        }
    }
    qDebug() << (uy != 0 ? "Error after vertical guess" : "Error after horizontal guess") << current;
}

void DrawingFit::fitTranslation()
{
    qDebug() << "Before calculating" << m_target.cost();
    fitAlong(0, 1);
    fitAlong(1, 0);
}

void DrawingFit::fitRotation()
{
    double step = firstRotationStep;
    double current = m_target.cost();
    // A 5° first step (about 0.0873) falls below 0.001 after seven halvings, at about 0.00068.
    for (int moves = 0; moves < maxMovesPerSearch && step >= smallestRotationStep; ++moves) {
        m_target.rotateBy(step);
        const double plus = m_target.cost();
        m_target.rotateBy(-2 * step);
        const double minus = m_target.cost();
        m_target.rotateBy(step);
        if (current > plus && plus < minus) {
            m_target.rotateBy(step);
            current = plus;
        } else if (plus > minus && current > minus) {
            m_target.rotateBy(-step);
            current = minus;
        } else {
            step /= 2;
        }
    }
    qDebug() << "Error after rotation guess" << current;
}

void DrawingFit::fitDrawing()
{
    double old = m_target.cost();
    for (m_passes = 1; m_passes <= maxPasses; ++m_passes) {
        fitTranslation();
        fitRotation();
        const double now = m_target.cost();
        qDebug() << "New distance: " << now << " old distance: " << old;
        // afterPass is asked before the cost is compared, so returning false ends the search
        // without touching the target again.
        if (afterPass && !afterPass())
            return;
        // A stopped cost is NaN and ends the passes here.
        if (!std::isfinite(now) || std::abs(now - old) < m_settledCost)
            return;
        old = now;
    }
    // When the loop runs out, m_passes is left at maxPasses + 1, so it is set back to the passes
    // made.
    m_passes = maxPasses;
}

PlacedDrawing::PlacedDrawing(DrawingGeometry drawing, QPointF origin, double angle, DrawingGeometry fixed,
                             QVector<QPointF> points)
    : m_drawing(std::move(drawing))
    , m_fixed(std::move(fixed))
    , m_points(std::move(points))
    , m_nearest(size_t(m_points.size()), -1)
    , m_startOrigin(origin)
    , m_startAngle(angle)
    , m_origin(origin)
    , m_angle(angle)
{
}

void PlacedDrawing::moveBy(double dx, double dy)
{
    m_origin += QPointF(dx, dy);
}

void PlacedDrawing::rotateBy(double angle)
{
    m_angle += angle;
    // The turn since the start is cached for squaredDistance(), which undoes it on each point.
    const double turn = m_angle - m_startAngle;
    m_cos = std::cos(turn);
    m_sin = std::sin(turn);
}

double PlacedDrawing::squaredDistance(double x, double y, int *hint) const
{
    // The point is taken relative to the current origin, turned back by the cached turn and set at
    // the start origin. The drawing itself is never rebuilt.
    const auto moved = [&] {
        const double rx = x - m_origin.x();
        const double ry = y - m_origin.y();
        return m_drawing.squaredDistance(m_startOrigin.x() + rx * m_cos + ry * m_sin,
                                         m_startOrigin.y() - rx * m_sin + ry * m_cos, hint);
    };
    // The nearest piece of both: a drawing without pieces has none to offer.
    if (m_fixed.isEmpty())
        return moved();
    if (m_drawing.isEmpty())
        return m_fixed.squaredDistance(x, y);
    return std::min(moved(), m_fixed.squaredDistance(x, y));
}

double PlacedDrawing::cost()
{
    constexpr int chunk = 1024;
    const int n = m_points.size();
    // The count rounds up; for example, 2500 points give 3 chunks.
    const int chunks = (n + chunk - 1) / chunk;
    std::vector<double> distances(size_t(n), 0.0);
    // Read through a plain pointer: the points' storage may be shared with the caller's,
    // and a writable access from several threads would detach it on each.
    const QPointF *points = m_points.constData();
    // Each chunk writes only its own indices of nearest and distances, so threads share no
    // element.
    int *nearest = m_nearest.data();
    std::atomic<bool> stopped{false};
    // Once any chunk sees a stop request, the chunks still to run skip their weighing.
    const auto weigh = [&](int c) {
        if (stopped.load(std::memory_order_relaxed))
            return;
        if (stopRequested && stopRequested()) {
            stopped = true;
            return;
        }
        const int end = std::min(n, (c + 1) * chunk);
        for (int i = c * chunk; i < end; ++i)
            distances[size_t(i)] = squaredDistance(points[i].x(), points[i].y(), nearest + i);
    };
    // Built before the weighing shares them out.
    m_drawing.prepare();
    m_fixed.prepare();
    if (chunks <= 1) {
        for (int c = 0; c < chunks; ++c)
            weigh(c);
    } else {
        std::vector<int> order(static_cast<size_t>(chunks));
        std::iota(order.begin(), order.end(), 0);
        QtConcurrent::blockingMap(order, [&weigh](int c) { weigh(c); });
    }
    if (stopped)
        return std::numeric_limits<double>::quiet_NaN();
    // Adding in index order gives the same sum whatever order the threads finished in.
    double sum = 0;
    for (double d : distances)
        sum += d;
    return sum;
}
