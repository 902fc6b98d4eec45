#pragma once

#include "DrawingGeometry.h"

#include <QPointF>
#include <QVector>

#include <functional>
#include <vector>

// The search for the place of a drawing on a profile: steps of translation, then of
// rotation, each halved when neither direction lowers the cost, in passes until the cost
// settles. Lengths are in the display unit; unitFactor is one millimetre in it, so the
// search lands at the same place in every unit.
class DrawingFit
{
public:
    // What the search moves and weighs.
    class Target
    {
    public:
        virtual ~Target() = default;
        virtual void moveBy(double dx, double dy) = 0;
        // Counter-clockwise, radians, about the drawing's own origin.
        virtual void rotateBy(double angle) = 0;
        virtual double cost() = 0;
    };

    static constexpr int maxPasses = 100;
    static constexpr int maxMovesPerSearch = 10000;
    static constexpr double firstRotationStep = 0.08726646259971647; // 5 degrees
    static constexpr double smallestRotationStep = 0.001;

    DrawingFit(Target &target, double unitFactor);

    // Called after each pass; returning false ends the search at once, without touching
    // the target again (it may be gone).
    std::function<bool()> afterPass;

    void fitDrawing();
    void fitTranslation();
    void fitRotation();

    int passes() const { return m_passes; }

private:
    // One coordinate direction: moves by +step or -step while that lowers the cost.
    void fitAlong(double ux, double uy);

    Target &m_target;
    double m_firstStep;
    double m_smallestStep;
    double m_settledCost;
    int m_passes = 0;
};

// A drawing moved and turned over fixed profile points, as the search weighs it. The
// points are taken back by the inverse of the drawing's move instead: the distances are
// the same, and the drawing with its index is built once for the whole search. Points are
// weighed on the thread pool and their squares added up in their order.
class PlacedDrawing : public DrawingFit::Target
{
public:
    // The drawing as it lies, with the point it turns about (which moves along with it) and
    // the angle it has turned so far; fixed holds drawings that stay where they are.
    PlacedDrawing(DrawingGeometry drawing, QPointF origin, double angle, DrawingGeometry fixed,
                  QVector<QPointF> points);

    void moveBy(double dx, double dy) override;
    void rotateBy(double angle) override;
    double cost() override;

    // The drawing's origin and angle now, counted as the drawing's shape counts them.
    QPointF origin() const { return m_origin; }
    double angle() const { return m_angle; }

    // Squared distance of (x, y) from the nearest piece of the moved drawing or a fixed one;
    // hint as DrawingGeometry::squaredDistance takes it, for the moved drawing.
    double squaredDistance(double x, double y, int *hint) const;

    // Asked while the points are weighed: true makes the cost NaN at once, which ends the
    // search.
    std::function<bool()> stopRequested;

private:
    DrawingGeometry m_drawing;
    DrawingGeometry m_fixed;
    QVector<QPointF> m_points;
    // Each point's nearest piece of the drawing at the last cost: the next starts there.
    std::vector<int> m_nearest;
    QPointF m_startOrigin;
    double m_startAngle;
    QPointF m_origin;
    double m_angle;
    // Of the turn since the start, taken back.
    double m_cos = 1;
    double m_sin = 0;
};
