/*
 * Draws roundness deviations around the fitted circle of one range. recalculate measures the
 * fitted circle unfiltered, and the drawDeviations hook first sets radial axis lines at the span's
 * ends, then places the graph along rays from the circle's centre. Each graph point lies on the
 * ray through its data point, at a distance that maps the deviation range onto the box height.
 */
#include "RDEMWithPolarGraph.h"

#include "ErrorGraph.h"
#include "MeasurementType.h"
#include "ValueMeasurement.h"

#include <cmath>

namespace {

// Unit vector from a towards b; zero when they coincide.
QVector2D unitFrom(const QPointF &a, const QVector2D &b)
{
    return (b - QVector2D(a)).normalized();
}

} // namespace

RDEMWithPolarGraph::RDEMWithPolarGraph(Plot *plot)
    : RadiusDisplacementErrorMeasurement(int(E_MEASUREMENTS::RDE_WITH_POLAR_GRAPH), plot,
                                         QStringLiteral("Отклонение от окружности"), 1)
{
    ValueMeasurement::logInfo(QStringLiteral("RDEMWithRadianGraph start"));
}

void RDEMWithPolarGraph::recalculate()
{
    measureFittedCircle(false);
}

void RDEMWithPolarGraph::drawDeviations(const QVector<double> &, const QVector<double> &deviations,
                                        double height)
{
    // The axis lines first: the graph keeps its offsets from them and the scale lies on one.
    setRadialAxisLines(circleCentre());
    buildPolarGraph(deviations, circleCentre(), circleRadius(), height);
}

void RDEMWithPolarGraph::buildPolarGraph(const QVector<double> &deviations, const QPointF &centre,
                                         double radius, double height)
{
    const TData *points = graph()->source;
    // Without both coordinate rows there is nothing to place.
    if (!points || points->size() < 2)
        return;
    // Only as many points as both the source and the deviations hold.
    const int n = qMin((*points)[0].size(), deviations.size());
    const auto range = deviationRange(deviations);
    const double dmin = range.first;
    const double dmax = range.second;
    QVector<double> xs(n), ys(n);
    for (int i = 0; i < n; ++i) {
        const double theta =
            std::atan2((*points)[1][i] - centre.y(), (*points)[0][i] - centre.x());
        // Example: with deviations from -2 to 2, a deviation of 2 gives t = 1 and lies on the
        // circle, and -2 lies at radius + height. A flat range gives t = 0, so every point lies at
        // radius + height.
        const double t = dmax > dmin ? (deviations[i] - dmin) / (dmax - dmin) : 0;
        const double rho = radius + height * (1 - t);
        xs[i] = centre.x() + rho * std::cos(theta);
        ys[i] = centre.y() + rho * std::sin(theta);
    }
    graph()->setData(xs, ys);
    // The range is stored before rebuildScale, which follows it.
    graph()->valueMin = dmin;
    graph()->valueMax = dmax;
    graph()->rebuildScale(height, QString());
}

void RDEMWithPolarGraph::setRadialAxisLines(const QPointF &centre)
{
    // The box length is the distance from mBaseStart to mFirstPoint.
    const float length = (mBaseStart - mFirstPoint).length();
    const QVector2D end0 = mFirstPoint + unitFrom(centre, mFirstPoint) * length;
    const QVector2D end1 = mLastPoint + unitFrom(centre, mLastPoint) * length;
    ErrorGraph *g = graph();
    // The ends are both stored on the graph and drawn as its two axis lines.
    g->axisStart[0] = mFirstPoint;
    g->axisEnd[0] = end0;
    g->axisStart[1] = mLastPoint;
    g->axisEnd[1] = end1;
    g->setAxisLine(0, mFirstPoint, end0);
    g->setAxisLine(1, mLastPoint, end1);
}
