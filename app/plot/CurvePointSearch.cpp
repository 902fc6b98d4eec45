#include "CurvePointSearch.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace CurvePointSearch {

namespace {

constexpr int blockSize = 256;

// Data box of a run of points (NaN coordinates left out) and, for the segments, of
// the first point of the next run.
struct Block
{
    double keyMin = DBL_MAX, keyMax = -DBL_MAX, valueMin = DBL_MAX, valueMax = -DBL_MAX;
    bool empty = true;
    double bound = 0; // squared pixel distance to the box, a lower bound
    int first = 0;
    int end = 0;
};

inline void widen(double x, double &low, double &high)
{
    if (x < low)
        low = x;
    if (x > high)
        high = x;
}

} // namespace

bool search(const QCPCurve *curve, const QPointF &pixel, bool lines, Result *result)
{
    if (!curve || curve->data()->isEmpty())
        return false;
    const QCPAxis *keyAxis = curve->keyAxis();
    const QCPAxis *valueAxis = curve->valueAxis();
    if (!keyAxis || !valueAxis || keyAxis->scaleType() != QCPAxis::stLinear
        || valueAxis->scaleType() != QCPAxis::stLinear)
        return false;

    const auto data = curve->data();
    const auto begin = data->constBegin();
    const int n = data->size();
    const int blockCount = (n + blockSize - 1) / blockSize;
    std::vector<Block> blocks(static_cast<size_t>(blockCount));

    // The boxes: each coordinate's extent without its NaN values. A box is then a
    // little wider than that of the points without NaN, which only loosens its bound.
    double keyLow = DBL_MAX, keyHigh = -DBL_MAX, valueLow = DBL_MAX, valueHigh = -DBL_MAX;
    for (int b = 0; b < blockCount; ++b) {
        Block &block = blocks[size_t(b)];
        block.first = b * blockSize;
        block.end = std::min(n, block.first + blockSize);
        const int last = std::min(n - 1, block.end); // the next run's first point
        double k0 = DBL_MAX, k1 = -DBL_MAX, v0 = DBL_MAX, v1 = -DBL_MAX;
        for (auto it = begin + block.first, stop = begin + last + 1; it != stop; ++it) {
            const double key = it->key;
            const double value = it->value;
            k0 = key < k0 ? key : k0;
            k1 = key > k1 ? key : k1;
            v0 = value < v0 ? value : v0;
            v1 = value > v1 ? value : v1;
        }
        block.keyMin = k0;
        block.keyMax = k1;
        block.valueMin = v0;
        block.valueMax = v1;
        block.empty = k0 > k1 || v0 > v1;
        if (k0 <= k1) {
            widen(k0, keyLow, keyHigh);
            widen(k1, keyLow, keyHigh);
        }
        if (v0 <= v1) {
            widen(v0, valueLow, valueHigh);
            widen(v1, valueLow, valueHigh);
        }
    }
    const QCPRange keys = keyAxis->range();
    const QCPRange values = valueAxis->range();
    result->insideRanges = (keyLow > keyHigh || (keyLow >= keys.lower && keyHigh <= keys.upper))
                           && (valueLow > valueHigh
                               || (valueLow >= values.lower && valueHigh <= values.upper));

    // The axes map each coordinate monotonically, so a box maps to the box of its
    // mapped corners, and no point of it lies nearer than that box.
    std::vector<int> order;
    order.reserve(size_t(blockCount));
    for (int b = 0; b < blockCount; ++b) {
        Block &block = blocks[size_t(b)];
        if (block.empty)
            continue;
        const QPointF a = curve->coordsToPixels(block.keyMin, block.valueMin);
        const QPointF c = curve->coordsToPixels(block.keyMax, block.valueMax);
        const double left = std::min(a.x(), c.x()), right = std::max(a.x(), c.x());
        const double top = std::min(a.y(), c.y()), bottom = std::max(a.y(), c.y());
        const double dx = std::max({0.0, left - pixel.x(), pixel.x() - right});
        const double dy = std::max({0.0, top - pixel.y(), pixel.y() - bottom});
        block.bound = dx * dx + dy * dy;
        // A box that maps to NaN (infinite data on an empty axis rect) bounds nothing.
        if (std::isnan(block.bound))
            block.bound = 0;
        order.push_back(b);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&blocks](int l, int r) { return blocks[size_t(l)].bound < blocks[size_t(r)].bound; });

    // Points: nearest first; a tie goes to the lower index whatever order the runs
    // are looked at in.
    int best = n;
    double bestDistance = DBL_MAX;
    for (int b : order) {
        const Block &block = blocks[size_t(b)];
        if (block.bound > bestDistance)
            break;
        auto it = begin + block.first;
        for (int i = block.first; i < block.end; ++i, ++it) {
            const double d = QCPVector2D(curve->coordsToPixels(it->key, it->value) - pixel).lengthSquared();
            if (d < bestDistance || (d == bestDistance && i < best)) {
                bestDistance = d;
                best = i;
            }
        }
    }
    result->index = best;
    result->pointDistanceSquared = bestDistance;

    result->lineDistanceSquared = DBL_MAX;
    if (lines && n > 1) {
        const QCPVector2D p(pixel);
        double bestLine = DBL_MAX;
        for (int b : order) {
            const Block &block = blocks[size_t(b)];
            // The computed distance to a segment may fall a rounding error below the
            // box's bound: runs just past the best are still looked into.
            const double scale = std::abs(pixel.x()) + std::abs(pixel.y()) + 1;
            if (block.bound > bestLine + 1e-9 * scale * scale)
                break;
            const int last = std::min(n - 1, block.end);
            auto it = begin + block.first;
            QPointF from = curve->coordsToPixels(it->key, it->value);
            for (int i = block.first + 1; i <= last; ++i) {
                ++it;
                const QPointF to = curve->coordsToPixels(it->key, it->value);
                const double d = p.distanceSquaredToLine(from, to);
                if (d < bestLine)
                    bestLine = d;
                from = to;
            }
        }
        result->lineDistanceSquared = bestLine;
    }
    return true;
}

} // namespace CurvePointSearch
