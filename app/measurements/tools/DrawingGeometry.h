#pragma once

#include <QPointF>
#include <QVector>

#include <memory>
#include <vector>

class QCPAbstractItem;

// The lines and circular arcs of placed drawings as plain numbers, for the distance of
// profile points from them. Distances are answered through a tree of bounding boxes built
// on the first query after a change (or by prepare): a trace of many points against a
// drawing of many pieces costs about points x log(pieces), not points x pieces.
class DrawingGeometry
{
public:
    // Squared distance of a point when there is nothing to measure against.
    static constexpr double noDrawing = 1e100;

    void addLine(QPointF start, QPointF end);
    // The arc of the circle that runs counter-clockwise from start over span (radians).
    void addArc(QPointF centre, double radius, double start, double span);
    // Drawing items, line items and arc items (centre between the corners, the mean
    // half-axis as radius, angles in 1/16 degree); other items are not part of a drawing.
    void addItems(const QVector<QCPAbstractItem *> &items);
    void add(const DrawingGeometry &other);

    bool isEmpty() const { return m_lines.isEmpty() && m_arcs.isEmpty(); }
    int size() const { return m_lines.size() + m_arcs.size(); }

    void moveBy(double dx, double dy);
    // Turns everything by angle (radians, counter-clockwise) about the origin.
    void rotateBy(double angle, QPointF origin);

    // Smallest squared distance from (x, y) to any element; noDrawing without elements.
    // The same number as scannedSquaredDistance, bit for bit.
    double squaredDistance(double x, double y) const;
    // The same, weighing first the element *hint names (the nearest one of an earlier call
    // for a point close by, or -1) and leaving the nearest one there: the search starts
    // from a close bound. The number does not depend on it.
    double squaredDistance(double x, double y, int *hint) const;
    // The same by weighing every element in turn.
    double scannedSquaredDistance(double x, double y) const;
    // Sum of the squared distances of the points.
    double totalDistance(const QVector<QPointF> &points) const;
    // The squared distance of each point (xs[i], ys[i]); many points are weighed on the
    // thread pool.
    QVector<double> squaredDistances(const QVector<double> &xs, const QVector<double> &ys) const;

    // Builds the index now rather than at the first query: needed before queries run on
    // several threads at once, and copies made afterwards share it.
    void prepare() const;

    // Every line start and end and every arc end, in order: the drawing's vertices.
    QVector<QPointF> vertices() const;

    // The same elements in the same order, bit for bit.
    bool operator==(const DrawingGeometry &other) const;
    bool operator!=(const DrawingGeometry &other) const { return !(*this == other); }

private:
    struct Line
    {
        double ax, ay, dx, dy; // start and direction to the end
        double inverseLengthSquared; // 0 for a point
    };
    struct Arc
    {
        double cx, cy, radius, start, span;
    };
    class Index;
    static Line makeLine(QPointF start, QPointF end);
    static double squaredDistance(const Line &l, double x, double y);
    static double squaredDistance(const Arc &a, double x, double y);
    const Index *index() const;
    void changed() { m_index.reset(); }

    QVector<Line> m_lines;
    QVector<Arc> m_arcs;
    // Shared by copies until either changes; never changed once built.
    mutable std::shared_ptr<const Index> m_index;
};
