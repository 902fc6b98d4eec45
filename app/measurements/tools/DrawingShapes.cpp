#include "DrawingShapes.h"

#include "CompositeShape.h"

#include <QHash>
#include <QPointer>

#include <cmath>

namespace {

// A shape goes with its plot, so a plot destroyed before a tool leaves no stale entry
// that a later plot at the same address could see.
QHash<const Plot *, QVector<QPointer<CompositeShape>>> &registry()
{
    static QHash<const Plot *, QVector<QPointer<CompositeShape>>> shapes;
    return shapes;
}

// Each plot's drawings as last gathered, with their index: a drawing that has not moved is
// not indexed again. Kept only while the plot has drawings.
QHash<const Plot *, DrawingGeometry> &gathered()
{
    static QHash<const Plot *, DrawingGeometry> geometries;
    return geometries;
}

} // namespace

QVector<CompositeShape *> drawingShapes(const Plot *plot)
{
    QVector<CompositeShape *> result;
    for (const QPointer<CompositeShape> &shape : registry().value(plot))
        if (shape)
            result.append(shape);
    return result;
}

void addDrawingShape(const Plot *plot, CompositeShape *shape)
{
    registry()[plot].append(shape);
}

void removeDrawingShape(const Plot *plot, CompositeShape *shape)
{
    auto it = registry().find(plot);
    if (it == registry().end())
        return;
    // By address: the shape may be gone already, and its first entry only.
    bool removed = false;
    for (int i = it->size() - 1; i >= 0; --i) {
        if (it->at(i).isNull())
            it->remove(i);
    }
    for (int i = 0; i < it->size() && !removed; ++i) {
        if (it->at(i).data() == shape) {
            it->remove(i);
            removed = true;
        }
    }
    if (it->isEmpty()) {
        registry().erase(it);
        gathered().remove(plot);
    }
}

DrawingGeometry drawingGeometry(const Plot *plot)
{
    DrawingGeometry geometry;
    for (CompositeShape *shape : drawingShapes(plot))
        geometry.addItems(shape->items().toVector());
    if (geometry.isEmpty()) {
        gathered().remove(plot);
        return geometry;
    }
    // Compared piece by piece, so whatever moved the pieces, the index fits them.
    auto it = gathered().find(plot);
    if (it != gathered().end() && *it == geometry)
        return *it;
    geometry.prepare();
    gathered().insert(plot, geometry);
    return geometry;
}

double squaredDistanceToDrawing(const Plot *plot, double x, double y)
{
    return drawingGeometry(plot).squaredDistance(x, y);
}

double distanceToDrawing(const Plot *plot, double x, double y)
{
    return std::sqrt(squaredDistanceToDrawing(plot, x, y));
}
