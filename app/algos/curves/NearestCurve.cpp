#include "NearestCurve.h"

#include <qcustomplot.h>

namespace Algos {

int nearestPointIndex(QCPCurve *curve, const QPoint &pixel)
{
    if (!curve || curve->data()->isEmpty())
        return -1;
    int best = -1;
    double bestDistance = 0;
    int index = 0;
    for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it, ++index) {
        const QPointF p = curve->coordsToPixels(it->key, it->value);
        const double dx = pixel.x() - p.x();
        const double dy = pixel.y() - p.y();
        const double d = dx * dx + dy * dy;
        if (best < 0 || d < bestDistance) {
            best = index;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace Algos
