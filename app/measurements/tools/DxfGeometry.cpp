/*
 * Implements the vector and affine helpers declared with Vec3 and Affine, the DXF object frame of
 * an extrusion, the unit scales of $INSUNITS and the reduction of angles. Affines compose right to
 * left, so (outer * inner).point(p) equals outer.point(inner.point(p)).
 */
#include "DxfGeometry.h"

namespace Dxf {

Vec3 crossProduct(const Vec3 &a, const Vec3 &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Affine Affine::translation(const Vec3 &d)
{
    Affine a;
    a.t = d;
    return a;
}

Affine Affine::scaling(const Vec3 &s)
{
    Affine a;
    a.m[0][0] = s.x;
    a.m[1][1] = s.y;
    a.m[2][2] = s.z;
    return a;
}

Affine Affine::rotation(double radians)
{
    Affine a;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    a.m[0][0] = c;
    a.m[0][1] = -s;
    a.m[1][0] = s;
    a.m[1][1] = c;
    return a;
}

Affine Affine::axes(const Vec3 &x, const Vec3 &y, const Vec3 &z)
{
    Affine a;
    const Vec3 columns[3] = {x, y, z};
    for (int c = 0; c < 3; ++c) {
        a.m[0][c] = columns[c].x;
        a.m[1][c] = columns[c].y;
        a.m[2][c] = columns[c].z;
    }
    return a;
}

Affine operator*(const Affine &outer, const Affine &inner)
{
    Affine r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = outer.m[i][0] * inner.m[0][j] + outer.m[i][1] * inner.m[1][j] + outer.m[i][2] * inner.m[2][j];
    // outer(m_i·p + t_i) = (m_o·m_i)·p + (m_o·t_i + t_o), so the new translation is outer applied
    // to inner's translation.
    r.t = outer.point(inner.t);
    return r;
}

Affine objectToWorld(const Vec3 &extrusion)
{
    const double length = extrusion.length();
    // A zero, NaN or infinite extrusion gives the identity.
    if (!(length > 0) || !std::isfinite(length))
        return Affine();
    const Vec3 n = extrusion * (1 / length);
    // When the normal lies within 1/64 of the z axis, world y is crossed with it; otherwise world
    // z is. For n = (0, 0, 1), ax is (1, 0, 0) and y is (0, 1, 0), which is the identity.
    const Vec3 ax = std::abs(n.x) < 1.0 / 64 && std::abs(n.y) < 1.0 / 64 ? crossProduct({0, 1, 0}, n)
                                                                          : crossProduct({0, 0, 1}, n);
    const Vec3 x = ax * (1 / ax.length());
    const Vec3 y = crossProduct(n, x);
    return Affine::axes(x, y * (1 / y.length()), n);
}

double millimetresPerUnit(int code)
{
    switch (code) {
    case 1: return 25.4; // inches
    case 2: return 304.8; // feet
    case 3: return 1609344.0; // miles
    case 5: return 10.0; // centimetres
    case 6: return 1000.0; // metres
    case 7: return 1e6; // kilometres
    case 8: return 25.4e-6; // microinches
    case 9: return 0.0254; // mils
    case 10: return 914.4; // yards
    case 11: return 1e-7; // ångströms
    case 12: return 1e-6; // nanometres
    case 13: return 1e-3; // micrometres
    case 14: return 100.0; // decimetres
    case 15: return 1e4; // decametres
    case 16: return 1e5; // hectometres
    case 17: return 1e12; // gigametres
    case 18: return 1.495978707e14; // astronomical units
    case 19: return 9.4607304725808e18; // light years
    case 20: return 3.0856775814913673e19; // parsecs
    case 21: return 1200.0 / 3937 * 1000; // US survey feet
    case 22: return 100.0 / 3937 * 1000; // US survey inches
    case 23: return 3600.0 / 3937 * 1000; // US survey yards
    case 24: return 6336000.0 / 3937 * 1000; // US survey miles
    default: return 1.0;
    }
}

double normalised(double angle, double period)
{
    double r = std::fmod(angle, period);
    if (r < 0)
        r += period;
    // Adding the period to a tiny negative remainder can round up to the period itself, as with
    // −1e-20 + 360; that case becomes 0.
    if (r >= period)
        r -= period;
    return r;
}

double normalisedRadians(double angle)
{
    // Within a few turns the nearest double of 2π is as good as 2π.
    if (std::abs(angle) <= 4 * twoPi)
        return normalised(angle, twoPi);
    // Far out, sin and cos reduce by the true 2π, and atan2 brings the result back into the range
    // −π to π.
    double r = std::atan2(std::sin(angle), std::cos(angle));
    if (r < 0)
        r += twoPi;
    // r + 2π can round up to 2π, which is folded to 0.
    return r >= twoPi ? 0 : r;
}

} // namespace Dxf
