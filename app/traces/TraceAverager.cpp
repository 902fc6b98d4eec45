/*
 * Averages contour traces. rawTables snapshots every raw table, and commonRange narrows x to what
 * all of them cover. commonPointCount sets how many evenly spaced positions to sample.
 * averagePoint interpolates each table at every position and takes the mean into a new
 * ContourTrace. A failure in any of the first steps yields nullptr before a trace is made.
 */
#include "TraceAverager.h"

#include "ContourTrace.h"

#include <algorithm>

namespace {

const int contourColumns = 3;

// Columns 0 to 2 must exist and match in length; extra columns are ignored.
bool hasContourColumns(const TData &table)
{
    if (table.size() < contourColumns)
        return false;
    // Unequal columns would be read past their end.
    for (int c = 1; c < contourColumns; ++c) {
        if (table[c].size() != table[0].size())
            return false;
    }
    return true;
}

} // namespace

ContourTrace *TraceAverager::average(const QVector<AbstractTrace *> &traces)
{
    if (traces.isEmpty())
        return nullptr;
    const QVector<TData> tables = rawTables(traces);
    if (tables.isEmpty())
        return nullptr;
    const Range range = commonRange(tables);
    if (range.start >= range.end)
        return nullptr;
    const int count = commonPointCount(tables, range);
    if (count <= 1)
        return nullptr;

    const AbstractTrace *first = traces.first();
    // The result takes the first trace's type and, when that trace is a contour trace, its probe
    // parameters.
    auto *result = new ContourTrace(first->type);
    if (const auto *contour = dynamic_cast<const ContourTrace *>(first))
        result->copyProbeParameters(*contour);

    // For example, a range of 0 to 10 and a count of 6 give a step of 2 and positions 0, 2, …, 10.
    const double step = (range.end - range.start) / (count - 1);
    QVector<double> point;
    for (int i = 0; i < count; ++i) {
        // Rounding may carry the last position past the end, where a table that ends
        // exactly there would no longer count.
        const double x = std::min(i * step + range.start, range.end);
        if (averagePoint(tables, x, point))
            result->addPoint(point);
    }
    result->recalculate();
    return result;
}

QVector<TData> TraceAverager::rawTables(const QVector<AbstractTrace *> &traces) const
{
    QVector<TData> tables;
    for (const AbstractTrace *trace : traces) {
        if (!trace || !trace->rawData)
            return {};
        TData table = trace->rawDataSnapshot();
        if (!hasContourColumns(table))
            return {};
        tables.append(table);
    }
    return tables;
}

TraceAverager::Range TraceAverager::commonRange(const QVector<TData> &tables) const
{
    Range range{0, 0};
    for (int i = 0; i < tables.size(); ++i) {
        const QVector<double> &x = tables[i][0];
        if (x.isEmpty())
            return {-1, -1};
        // The first and last values, as recorded: x is expected to ascend.
        if (i == 0 || x.first() > range.start)
            range.start = x.first();
        if (i == 0 || x.last() < range.end)
            range.end = x.last();
    }
    return range;
}

int TraceAverager::commonPointCount(const QVector<TData> &tables, const Range &range) const
{
    int count = 0;
    for (const TData &table : tables) {
        const QVector<double> &x = table[0];
        // Binary searches over ascending x count the points inside the closed range.
        const auto from = std::lower_bound(x.begin(), x.end(), range.start);
        const auto to = std::upper_bound(x.begin(), x.end(), range.end);
        count = std::max(count, int(std::max<qptrdiff>(0, to - from)));
    }
    return count;
}

bool TraceAverager::averagePoint(const QVector<TData> &tables, double x,
                                 QVector<double> &point) const
{
    double s1 = 0;
    double s2 = 0;
    int contributing = 0;
    for (const TData &table : tables) {
        const QVector<double> &X = table[0];
        // u is the index of the first x beyond the position, so o is the last one at or before it.
        const int u = int(std::upper_bound(X.begin(), X.end(), x) - X.begin());
        if (u == 0)
            continue;
        const int o = u - 1;
        if (X[o] == x) {
            s1 += table[1][o];
            s2 += table[2][o];
        } else if (u < X.size()) {
            // For example, X[o] = 2, X[o+1] = 4 and x = 3 give t = 0.5, so heights of 10 and 14
            // interpolate to 12.
            const double t = (x - X[o]) / (X[o + 1] - X[o]);
            s1 += table[1][o] + (table[1][o + 1] - table[1][o]) * t;
            s2 += table[2][o] + (table[2][o + 1] - table[2][o]) * t;
        } else {
            // x lies past this table's last point.
            continue;
        }
        ++contributing;
    }
    if (contributing == 0)
        return false;
    // Only the tables that reach x: dividing by all of them would pull a point that
    // one table misses towards zero.
    point = {x, s1 / contributing, s2 / contributing};
    return true;
}
