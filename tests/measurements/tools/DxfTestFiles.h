/*
 * Builds DXF texts as byte arrays out of group pairs. Each entity function lays out its codes and
 * values through pairs, with coordinates written by num. drawing wraps the entities, and the
 * blocks when given, in HEADER, BLOCKS and ENTITIES sections closed by EOF. A block holds entity
 * text built by the same functions, and insert places it by its name. write puts a finished text
 * on disk.
 */
#pragma once

// DXF texts for the reader and drawing tests: entities as a CAD program writes them,
// numbers in the C locale.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <initializer_list>
#include <utility>

namespace DxfTestFiles {

inline QByteArray num(double v)
{
    // Seventeen significant digits let every double read back to the same value, and
    // QByteArray::number writes in the C locale whatever the system locale is.
    return QByteArray::number(v, 'g', 17);
}

// Group pairs "code\nvalue\n".
inline QByteArray pairs(std::initializer_list<std::pair<int, QByteArray>> list)
{
    QByteArray text;
    for (const auto &p : list)
        text += QByteArray::number(p.first) + '\n' + p.second + '\n';
    return text;
}

inline QByteArray line(double x1, double y1, double x2, double y2, const QByteArray &layer = "0")
{
    // Every line carries handle 1F, and both z values are zero, so the line lies in the XY plane.
    return pairs({{0, "LINE"}, {5, "1F"}, {100, "AcDbEntity"}, {8, layer}, {100, "AcDbLine"},
                  {10, num(x1)}, {20, num(y1)}, {30, "0"}, {11, num(x2)}, {21, num(y2)}, {31, "0"}});
}

inline QByteArray circle(double cx, double cy, double r)
{
    return pairs({{0, "CIRCLE"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbCircle"},
                  {10, num(cx)}, {20, num(cy)}, {30, "0"}, {40, num(r)}});
}

inline QByteArray arc(double cx, double cy, double r, double start, double end)
{
    return pairs({{0, "ARC"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbCircle"},
                  {10, num(cx)}, {20, num(cy)}, {30, "0"}, {40, num(r)},
                  {100, "AcDbArc"}, {50, num(start)}, {51, num(end)}});
}

// Major-axis end relative to the centre; parameters in radians.
inline QByteArray ellipse(double cx, double cy, double mx, double my, double ratio,
                          double t0 = 0, double t1 = 6.283185307179586)
{
    // Extrusion 0, 0, 1 on codes 210 to 230 keeps the ellipse seen square on; ratio is the minor
    // axis over the major, and t1 defaults to a full turn of 2π.
    return pairs({{0, "ELLIPSE"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbEllipse"},
                  {10, num(cx)}, {20, num(cy)}, {30, "0"}, {11, num(mx)}, {21, num(my)},
                  {31, "0"}, {210, "0"}, {220, "0"}, {230, "1"}, {40, num(ratio)},
                  {41, num(t0)}, {42, num(t1)}});
}

struct Vertex
{
    double x;
    double y;
    double bulge = 0;
};

inline QByteArray polyline(std::initializer_list<Vertex> vertices, int flags)
{
    // Vertex count on 90 and flags on 70 come before the vertices, with a constant width of zero
    // on 43.
    QByteArray text = pairs({{0, "LWPOLYLINE"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbPolyline"},
                             {90, QByteArray::number(int(vertices.size()))}, {70, QByteArray::number(flags)},
                             {43, "0"}});
    for (const Vertex &v : vertices) {
        text += pairs({{10, num(v.x)}, {20, num(v.y)}});
        // A zero bulge is not written at all, so code 42 appears only on vertices that start an
        // arc.
        if (v.bulge != 0)
            text += pairs({{42, num(v.bulge)}});
    }
    return text;
}

inline QByteArray insert(const QByteArray &block, double x, double y)
{
    return pairs({{0, "INSERT"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockReference"},
                  {2, block}, {10, num(x)}, {20, num(y)}, {30, "0"}});
}

inline QByteArray block(const QByteArray &name, double baseX, double baseY, const QByteArray &entities)
{
    return pairs({{0, "BLOCK"}, {5, "20"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockBegin"},
                  {2, name}, {70, "0"}, {10, num(baseX)}, {20, num(baseY)}, {30, "0"}, {3, name}})
        + entities + pairs({{0, "ENDBLK"}, {100, "AcDbEntity"}, {100, "AcDbBlockEnd"}});
}

inline QByteArray section(const QByteArray &name, const QByteArray &content)
{
    return pairs({{0, "SECTION"}, {2, name}}) + content + pairs({{0, "ENDSEC"}});
}

inline QByteArray drawing(const QByteArray &entities, const QByteArray &blocks = QByteArray())
{
    QByteArray text = section("HEADER", pairs({{9, "$ACADVER"}, {1, "AC1015"}}));
    // The BLOCKS section is written only when blocks are given, and it comes before ENTITIES.
    if (!blocks.isEmpty())
        text += section("BLOCKS", blocks);
    return text + section("ENTITIES", entities) + pairs({{0, "EOF"}});
}

inline bool write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // Returns true only when the file opens, truncated, and every byte is written; a short write
    // counts as a failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace DxfTestFiles
