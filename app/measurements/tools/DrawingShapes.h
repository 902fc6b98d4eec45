#pragma once

#include "DrawingGeometry.h"

#include <QVector>

class CompositeShape;
class Plot;

// The drawings placed on each plot, in the order they were loaded. Every contour window
// measures against its own drawings only: its plot may have another unit and place.
QVector<CompositeShape *> drawingShapes(const Plot *plot);
void addDrawingShape(const Plot *plot, CompositeShape *shape);
void removeDrawingShape(const Plot *plot, CompositeShape *shape);

// The lines and arcs of every drawing on the plot, as they lie now, indexed (the index is
// built again only when a piece has changed since the last call for the plot).
DrawingGeometry drawingGeometry(const Plot *plot);

// Smallest squared distance from (x, y) to an item of the plot's drawings; 1e100 without
// any item.
double squaredDistanceToDrawing(const Plot *plot, double x, double y);
// Its square root: 1e50 without any item.
double distanceToDrawing(const Plot *plot, double x, double y);
