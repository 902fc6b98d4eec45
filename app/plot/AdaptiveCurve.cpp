#include "AdaptiveCurve.h"

#include "Settings.h"

AdaptiveCurve::AdaptiveCurve(QCPAxis *keyAxis, QCPAxis *valueAxis)
    : QCPCurve(keyAxis, valueAxis)
{
    setAntialiased(Settings::instance().antialias);
}

QVector<QPointF> AdaptiveCurve::thinned(const QVector<QPointF> &line)
{
    if (line.size() <= 2)
        return line;

    QVector<QPointF> out;
    out.reserve(line.size());
    out.append(line.first());
    double lx = line.first().x();
    double ly = line.first().y();
    for (int i = 1; i < line.size(); ++i) {
        const double x = line[i].x();
        const double y = line[i].y();
        // Written as four comparisons so that a point of NaNs never passes.
        if (x > lx + 1 || x < lx - 1 || y > ly + 1 || y < ly - 1) {
            out.append(line[i]);
            lx = x;
            ly = y;
        }
    }
    return out;
}

void AdaptiveCurve::drawCurveLine(QCPPainter *painter, const QVector<QPointF> &lines) const
{
    QCPCurve::drawCurveLine(painter, thinned(lines));
}
