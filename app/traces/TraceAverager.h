#pragma once

#include "Types.h"

#include <QVector>

class AbstractTrace;
class ContourTrace;

// Makes one contour trace out of several: its raw points are the point-by-point mean of
// the raw points of the given traces, sampled evenly over the x range they all cover.
// Holds no state; create it for one call.
class TraceAverager
{
public:
    // A new trace of the first trace's type and probe values, owned by the caller, or
    // nullptr when no average can be made: no traces, a trace without a three-column raw
    // table, no common x range, or fewer than two raw points of every trace in it.
    // The given traces are not changed.
    ContourTrace *average(const QVector<AbstractTrace *> &traces);

private:
    struct Range {
        double start;
        double end;
    };

    // The raw tables in order; empty when any trace has none with three columns.
    QVector<TData> rawTables(const QVector<AbstractTrace *> &traces) const;
    // Largest first x to smallest last x; (−1, −1) when a table has no points.
    Range commonRange(const QVector<TData> &tables) const;
    // The most points any one table has within the range.
    int commonPointCount(const QVector<TData> &tables, const Range &range) const;
    // {x, mean console height, mean probe reading} at x over the tables that reach it;
    // false when none does.
    bool averagePoint(const QVector<TData> &tables, double x, QVector<double> &point) const;
};
