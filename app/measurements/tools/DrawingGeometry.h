#pragma once

#include <QPointF>
#include <QVector>

class QCPAbstractItem;

// The lines and circular arcs of placed drawings as plain numbers, for the distance of
// profile points from them.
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
    double squaredDistance(double x, double y) const;
    // Sum of the squared distances of the points.
    double totalDistance(const QVector<QPointF> &points) const;

    // Every line start and end and every arc end, in order: the drawing's vertices.
    QVector<QPointF> vertices() const;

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
    static Line makeLine(QPointF start, QPointF end);

    QVector<Line> m_lines;
    QVector<Arc> m_arcs;
};
