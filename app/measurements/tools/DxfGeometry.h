#pragma once

// Points, placements and units of a DXF drawing, as its entities and references use them.

#include <QPointF>

#include <cmath>

namespace Dxf {

constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2 * pi;
constexpr double radiansPerDegree = pi / 180;

struct Vec3
{
    double x = 0;
    double y = 0;
    double z = 0;

    Vec3 operator+(const Vec3 &o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3 &o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(double k) const { return {x * k, y * k, z * k}; }
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    // Seen from above, as the drawing is shown.
    QPointF plan() const { return QPointF(x, y); }
};

Vec3 crossProduct(const Vec3 &a, const Vec3 &b);

// p → m p + t.
struct Affine
{
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 t;

    Vec3 vector(const Vec3 &v) const
    {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    Vec3 point(const Vec3 &p) const { return vector(p) + t; }

    static Affine translation(const Vec3 &d);
    static Affine scaling(const Vec3 &s);
    // Counter-clockwise about the z axis.
    static Affine rotation(double radians);
    // x, y and z of the object's own axes, in the world.
    static Affine axes(const Vec3 &x, const Vec3 &y, const Vec3 &z);
};

// outer after inner.
Affine operator*(const Affine &outer, const Affine &inner);

// The object coordinate system of an extrusion direction, into world coordinates: the
// arbitrary axis algorithm of the DXF format.
Affine objectToWorld(const Vec3 &extrusion);

// Millimetres per drawing unit of the header's $INSUNITS; 1 for none, an unknown one,
// and millimetres.
double millimetresPerUnit(int code);

// Into [0, period), whatever the size of the angle; exact for whole degrees (period 360).
double normalised(double angle, double period);

// An angle in radians into [0, 2π), as far out as it may be: reduced by 2π itself, as the
// sine and cosine reduce it, not by its nearest double.
double normalisedRadians(double angle);

} // namespace Dxf
