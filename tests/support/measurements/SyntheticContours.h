#pragma once

#include <QVector>

#include <cmath>

// Contours of known geometry, in millimetres.
namespace SyntheticContours {

constexpr double stepStep = 0.05;
constexpr double stepFlankAngle = 60;
constexpr double sineAmplitude = 0.002;
constexpr double sinePeriod = 0.5;

// Lands z = 0 on x 0-4 and z = 0.5 on x 6-10 with a sine of 2 µm and whole periods
// on them; between them a 60° flank centred at x = 5, flat elsewhere. 201 points.
inline double stepHeight(double x)
{
    const double halfRun = 0.25 / std::tan(stepFlankAngle * M_PI / 180);
    double z = 0;
    if (x >= 5 + halfRun)
        z = 0.5;
    else if (x > 5 - halfRun)
        z = (x - (5 - halfRun)) * std::tan(stepFlankAngle * M_PI / 180);
    if (x <= 4 + 1e-9 || x >= 6 - 1e-9)
        z += sineAmplitude * std::sin(2 * M_PI * x / sinePeriod);
    return z;
}

inline void step(QVector<double> *x, QVector<double> *z)
{
    for (int i = 0; i <= 200; ++i) {
        x->append(i * stepStep);
        z->append(stepHeight(i * stepStep));
    }
}

// A straight line z = z0 + slope·x over [x0, x1] in n points.
inline void line(double x0, double x1, int n, double z0, double slope, QVector<double> *x,
                 QVector<double> *z)
{
    for (int i = 0; i < n; ++i) {
        const double xi = x0 + (x1 - x0) * i / (n - 1);
        x->append(xi);
        z->append(z0 + slope * xi);
    }
}

} // namespace SyntheticContours
