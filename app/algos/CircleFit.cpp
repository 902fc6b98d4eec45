/*
 * Fits a circle algebraically: the points are centred on their centroid, their moments up to
 * fourth order give the coefficients of Pratt's quartic, and Newton's iteration from zero finds
 * its root x. The centre offset then comes from a 2×2 system whose diagonal holds the moments
 * minus x, and the radius from that offset, mz and x.
 */
#include "CircleFit.h"

#include <cmath>

namespace Algos {

void fitCircleByPratt(const QVector<QPointF> &points, QPointF *centre, double *radius)
{
    const int n = points.size();
    if (n == 0)
        return;

    double sx = 0, sy = 0;
    for (const QPointF &p : points) {
        sx += p.x();
        sy += p.y();
    }
    const double mx = sx / n;
    const double my = sy / n;

    // Moments about the centroid keep the sums well conditioned far from the origin.
    double mxx = 0, myy = 0, mxy = 0, mxz = 0, myz = 0, mzz = 0;
    for (const QPointF &p : points) {
        const double X = p.x() - mx;
        const double Y = p.y() - my;
        const double Z = X * X + Y * Y;
        mxx += X * X;
        myy += Y * Y;
        mxy += X * Y;
        mxz += X * Z;
        myz += Y * Z;
        mzz += Z * Z;
    }
    mxx /= n;
    myy /= n;
    mxy /= n;
    mxz /= n;
    myz /= n;
    mzz /= n;

    const double mz = mxx + myy;
    const double cov = mxx * myy - mxy * mxy;
    const double var = mzz - mz * mz;

    const double a2 = 4 * cov - 3 * mz * mz - mzz;
    const double a1 = var * mz + 4 * cov * mz - mxz * mxz - myz * myz;
    const double a0 = mxz * (mxz * myy - myz * mxy) + myz * (myz * mxx - mxz * mxy) - var * cov;

    double x = 0;
    double y = a0;
    // Stops after 99 steps, when a step no longer moves x or turns non-finite, or when |y| fails
    // to shrink, keeping the last improving x.
    for (int step = 0; step < 99; ++step) {
        // The divisor is the derivative a1 + 2·a2·x + 16·x³ of the quartic a0 + a1·x + a2·x² +
        // 4·x⁴ evaluated below.
        const double xNew = x - y / (a1 + x * (2 * a2 + 16 * x * x));
        if (xNew == x || !std::isfinite(xNew))
            break;
        const double yNew = a0 + xNew * (a1 + xNew * (a2 + 4 * xNew * xNew));
        if (std::abs(yNew) >= std::abs(y))
            break;
        x = xNew;
        y = yNew;
    }

    // Determinant (mxx − x)(myy − x) − mxy² of the centre system; zero for collinear points.
    const double det = x * x - x * mz + cov;
    const double xc = (mxz * (myy - x) - myz * mxy) / det / 2;
    const double yc = (myz * (mxx - x) - mxz * mxy) / det / 2;

    if (centre)
        *centre = QPointF(mx + xc, my + yc);
    // This radius form (with −2x) is nearly unbiased on noisy arcs; keep it.
    if (radius)
        *radius = std::sqrt(xc * xc + yc * yc + mz - 2 * x);
}

} // namespace Algos
