/*
 * Checks that DxfReader turns DXF text into one DrawingItem of line and arc pieces on a plot, in
 * the display unit given to load. It also checks that the reader refuses files, or names entities,
 * it cannot read. Each test builds text with the DxfTestFiles helpers (drawing, section, block,
 * insert, pairs and the entity writers), writes it to a file and loads it. It then takes the
 * items, or reads the reader's counts, error, error text and error line. Pieces are checked
 * directly through lineOf, arcOf and tracedOf, or against curves worked out from their definitions
 * through DxfFixtures::compare. A fresh Plot is made before each test and deleted after it, so
 * plot item counts start from zero.
 */
#include "DrawingItem.h"
#include "DxfFixtures.h"
#include "DxfReader.h"
#include "DxfTestFiles.h"
#include "Plot.h"
#include "TestEnvironment.h"

#include <QDir>

#include <algorithm>
#include <cmath>

using namespace DxfTestFiles;

namespace {

constexpr double pi = 3.14159265358979323846;

using Piece = DrawingItem::Piece;

QLineF lineOf(const Piece &piece)
{
    // An arc gives a null line, so comparing an arc with a line fails instead of reading the arc's
    // fields as ends.
    return piece.kind == Piece::Line ? QLineF(piece.p1, piece.p2) : QLineF();
}

// An arc piece keeps its centre in p1, its half-axes in p2's x and y, and its start and span in
// sixteenths of a degree.
struct ArcShape
{
    QPointF centre;
    double rx;
    double ry;
    double start;
    double span;
};

ArcShape arcOf(const Piece &piece)
{
    if (piece.kind != Piece::Arc)
        return {QPointF(qQNaN(), qQNaN()), qQNaN(), qQNaN(), -1, -1};
    return {piece.p1, piece.p2.x(), piece.p2.y(), piece.startAngle, piece.spanAngle};
}

// Angles in 1/16 degree, to far below anything drawn.
bool sameAngle(double a, double b)
{
    // Within 1e-9 sixteenths of a degree.
    return std::abs(a - b) <= 1e-9;
}

bool near(QPointF a, QPointF b, double tolerance = 1e-9)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// Block L0 holds copies references to L1, and so on; the last block holds the content, and
// the drawing refers to L0 once.
QByteArray nested(int levels, int copies, const QByteArray &content)
{
    QByteArray blocks;
    // For example, nested(3, 2, c): L0 holds two references to L1, L1 holds two to L2, and L2
    // holds c. The single reference to L0 then makes 2 × 2 = 4 copies of c; in general copies
    // raised to levels - 1. The k-th reference sits at (k, 0).
    for (int i = 0; i < levels; ++i) {
        QByteArray inner;
        for (int k = 0; i + 1 < levels && k < copies; ++k)
            inner += insert("L" + QByteArray::number(i + 1), k, 0);
        // The last block, where i + 1 < levels fails, gets the content instead of references.
        blocks += block("L" + QByteArray::number(i), 0, 0, i + 1 < levels ? inner : content);
    }
    return drawing(insert("L0", 0, 0), blocks);
}

// Each piece by where it starts, its middle and where it ends.
QVector<QPointF> tracedOf(const QVector<Piece> &pieces)
{
    QVector<QPointF> points;
    for (const Piece &piece : pieces) {
        if (piece.kind == Piece::Line) {
            // A line gives its two ends and their midpoint.
            points << piece.p1 << (piece.p1 + piece.p2) / 2 << piece.p2;
            continue;
        }
        for (double sixteenths : {piece.startAngle, piece.startAngle + piece.spanAngle / 2,
                                  piece.startAngle + piece.spanAngle}) {
            // Sixteenths to radians; the point is the centre plus (rx cos a, ry sin a). Start 0
            // with span 1440 gives 0, 45 and 90 degrees: (rx, 0), (rx cos 45°, ry sin 45°) and (0,
            // ry).
            const double a = sixteenths / 16 * pi / 180;
            points << piece.p1 + QPointF(piece.p2.x() * std::cos(a), piece.p2.y() * std::sin(a));
        }
    }
    return points;
}

// What the reader names as not read, as the status line lists it.
QString unreadOf(const DxfReader &reader)
{
    QStringList kinds;
    for (const DxfReader::Omission &o : reader.unread())
        kinds << QStringLiteral("%1 × %2").arg(o.count).arg(o.kind);
    return kinds.join(QStringLiteral(", "));
}

// A SPLINE of the degree over the control points, the knots as written (clamped and
// uniform when none are given), rational when it has weights.
QByteArray spline(const QVector<QPointF> &points, int degree = 3, QList<QByteArray> knots = {},
                  const std::vector<double> &weights = {})
{
    if (knots.isEmpty())
        for (int i = 0; i <= points.size() + degree; ++i)
            knots << QByteArray::number(std::clamp(i - degree, 0, int(points.size()) - degree));
    // Group 70 is written as 4 with weights and 8 without. 71 holds the degree, 72 the knot count,
    // 73 the control point count, and 74 is zero.
    QByteArray text = pairs({{0, "SPLINE"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbSpline"},
                             {70, weights.empty() ? "8" : "4"}, {71, QByteArray::number(degree)},
                             {72, QByteArray::number(knots.size())}, {73, QByteArray::number(points.size())},
                             {74, "0"}});
    // Knots go as group 40, weights as 41, and control points as 10, 20 and 30, each list in
    // order.
    for (const QByteArray &k : knots)
        text += pairs({{40, k}});
    for (double w : weights)
        text += pairs({{41, num(w)}});
    for (const QPointF &p : points)
        text += pairs({{10, num(p.x())}, {20, num(p.y())}, {30, "0"}});
    return text;
}

// The NURBS curve of the degree over the points, clamped with uniform knots, worked out
// from its definition.
DxfFixtures::Curve nurbs(int degree, const std::vector<QPointF> &points, const std::vector<double> &weights = {})
{
    DxfFixtures::Curve curve;
    curve.kind = DxfFixtures::Curve::Spline;
    curve.degree = degree;
    curve.points = points;
    curve.weights = weights;
    const int n = int(points.size());
    // The same clamped uniform knots that spline writes by default, so nurbs and spline describe
    // one curve.
    for (int i = 0; i <= n + degree; ++i)
        curve.knots.push_back(std::clamp(i - degree, 0, n - degree));
    return curve;
}

// Block contents placed as a reference scaled by (sx, sy) and turned by degrees, at the
// position, puts them.
struct Placed
{
    QPointF position;
    double sx, sy, degrees;

    // Scales first, then turns, so uneven or negative scales act along the block's own axes.
    // Placed{{10, 5}, -2, 0.5, 30} maps (1, 0) to (-2, 0), then to (-√3, -1), and point gives (10
    // - √3, 4).
    QPointF vector(QPointF v) const
    {
        const double a = degrees * pi / 180;
        const QPointF s(v.x() * sx, v.y() * sy);
        return QPointF(s.x() * std::cos(a) - s.y() * std::sin(a), s.x() * std::sin(a) + s.y() * std::cos(a));
    }
    QPointF point(QPointF p) const { return position + vector(p); }
    QByteArray reference(const QByteArray &block) const
    {
        // The INSERT carries the block name in group 2, the position in 10 and 20, the scales in
        // 41 and 42, and the turn in degrees in 50.
        return pairs({{0, "INSERT"}, {8, "0"}, {2, block}, {10, num(position.x())}, {20, num(position.y())},
                      {41, num(sx)}, {42, num(sy)}, {50, num(degrees)}});
    }
};

// The lwpolyline, units, splines and ellipses fixtures exist only in the later three versions; the
// other cases run on all four.
const QStringList allVersions{"R12", "R2000", "R2010", "R2018"};
const QStringList versionsWithoutR12{"R2000", "R2010", "R2018"};

} // namespace

// Lets a Curve be a column of QTest data.
Q_DECLARE_METATYPE(DxfFixtures::Curve)

class TestDxfReader : public QObject
{
    Q_OBJECT

    Plot *plot = nullptr;

    // The items of the last read, left on the plot.
    QVector<QCPAbstractItem *> items;

    // Writes the text, loads it, keeps the reader's items on the plot and gives the lines
    // and arcs of its drawing.
    QVector<Piece> read(const QByteArray &text, double scale = 1, bool *ok = nullptr)
    {
        // Each read overwrites the same drawing.dxf in the current folder.
        const QString path = QDir::current().filePath(QStringLiteral("drawing.dxf"));
        if (!write(path, text))
            return {};
        DxfReader reader(plot);
        const bool loaded = reader.load(path, scale);
        if (ok)
            *ok = loaded;
        // Taken items stay on the plot and in items for the test to check; load's result reaches
        // the caller only through ok.
        items = reader.takeItems();
        // Anything but exactly one item gives no pieces.
        if (items.size() != 1)
            return {};
        auto *drawing = qobject_cast<DrawingItem *>(items.first());
        return drawing ? drawing->pieces() : QVector<Piece>();
    }

private slots:
    // A fresh plot per test, so item counts start from zero.
    void init() { plot = new Plot; }
    void cleanup()
    {
        delete plot;
        plot = nullptr;
    }

    void readsLinesAndCirclesInDisplayUnits()
    {
        // At scale 1000, (1, 2)–(3, 4) becomes (1000, 2000)–(3000, 4000) and the radius 5 becomes
        // 5000.
        const auto pieces = read(drawing(line(1, 2, 3, 4) + circle(0, 0, 5)), 1000);
        QCOMPARE(pieces.size(), 2);
        QCOMPARE(lineOf(pieces[0]), QLineF(1000, 2000, 3000, 4000));
        const ArcShape c = arcOf(pieces[1]);
        QCOMPARE(c.centre, QPointF(0, 0));
        QCOMPARE(c.rx, 5000.0);
        QCOMPARE(c.ry, 5000.0);
        QVERIFY(sameAngle(c.start, 0));
        // A whole circle is 360 × 16 = 5760 sixteenths.
        QVERIFY(sameAngle(c.span, 5760));
        // One item for the whole drawing, made on its layer.
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0]->layer()->name(), QStringLiteral("overlay"));
        QCOMPARE(plot->itemCount(), 1);
    }

    // Not rounded: a sixteenth of a degree is 17 µm at a radius of 40 mm.
    void arcAnglesAreExact_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("span");
        // In sixteenths: 30 degrees is 480, and the 60-degree span is 960.
        QTest::newRow("30 to 90") << 30.0 << 90.0 << 480.0 << 960.0;
        // 350 degrees is 5600, and running to 10 degrees crosses zero over 20 degrees, 320.
        QTest::newRow("across zero") << 350.0 << 10.0 << 5600.0 << 320.0;
        // 10.07 × 16 = 161.12 and the span 79.93 × 16 = 1278.88, kept unrounded.
        QTest::newRow("10.07") << 10.07 << 90.0 << 161.12 << 1278.88;
        QTest::newRow("just short of 90") << 0.0 << 89.99999 << 0.0 << 1439.99984;
        QTest::newRow("0 to 360 is whole") << 0.0 << 360.0 << 0.0 << 5760.0;
        // -90 degrees comes out as 270 degrees, 4320.
        QTest::newRow("negative start") << -90.0 << 0.0 << 4320.0 << 1440.0;
        // The -2 in start and span marks the one row checked only for a valid arc.
        QTest::newRow("huge angles") << 1e300 << 1e300 + 1e285 << -2.0 << -2.0;
    }
    void arcAnglesAreExact()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, start);
        QFETCH(double, span);
        const auto pieces = read(drawing(arc(1, 1, 2, from, to)));
        QCOMPARE(pieces.size(), 1);
        const ArcShape a = arcOf(pieces[0]);
        QCOMPARE(a.centre, QPointF(1, 1));
        if (start == -2) {
            // Far beyond a turn: only a valid arc is asked for.
            QVERIFY(a.start >= 0 && a.start <= 5760);
            QVERIFY(a.span >= 0 && a.span <= 5760);
            return;
        }
        QVERIFY2(sameAngle(a.start, start), qPrintable(QString::number(a.start, 'g', 17)));
        QVERIFY2(sameAngle(a.span, span), qPrintable(QString::number(a.span, 'g', 17)));
    }

    // Arcs and lines within a tenth of a micrometre of the true curve, in the display unit,
    // measured both ways; fewer of them than the one-degree chords that were a micrometre
    // off at a half-axis of 50 mm.
    void ellipsesKeepToTheTrueCurve_data()
    {
        // The major half-axis is (mx, my) and the minor is a ratio of it; the part drawn runs from
        // parameter t0 to t1 in radians.
        QTest::addColumn<double>("mx");
        QTest::addColumn<double>("my");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("t0");
        QTest::addColumn<double>("t1");
        QTest::newRow("major along x") << 10.0 << 0.0 << 0.5 << 0.0 << 2 * pi;
        QTest::newRow("major along y") << 0.0 << 10.0 << 0.5 << 0.0 << 2 * pi;
        QTest::newRow("major at 45 degrees") << 3.0 << 3.0 << 0.25 << 0.0 << 2 * pi;
        QTest::newRow("quarter") << 10.0 << 0.0 << 0.5 << 0.0 << pi / 2;
        QTest::newRow("across the zero parameter") << 0.0 << 10.0 << 0.3 << 1.5 * pi << 0.25 * pi;
        QTest::newRow("half-axis 50 mm") << 50.0 << 0.0 << 0.4 << 0.0 << 2 * pi;
        QTest::newRow("needle") << 20.0 << 5.0 << 0.01 << 0.0 << 2 * pi;
        QTest::newRow("a circle") << 0.0 << 7.0 << 1.0 << 0.5 << 2.0;
    }
    void ellipsesKeepToTheTrueCurve()
    {
        QFETCH(double, mx);
        QFETCH(double, my);
        QFETCH(double, ratio);
        QFETCH(double, t0);
        QFETCH(double, t1);
        const QPointF centre(2, -1);
        const double scale = 1000;
        const auto pieces = read(drawing(ellipse(centre.x(), centre.y(), mx, my, ratio, t0, t1)), scale);
        QVERIFY(!pieces.isEmpty());
        // No more pieces than the 360 one-degree chords.
        QVERIFY(pieces.size() <= 360);

        DxfFixtures::Curve curve;
        curve.kind = DxfFixtures::Curve::Conic;
        curve.c = centre * scale;
        curve.u = QPointF(mx, my) * scale;
        // The minor half-axis is the major turned a quarter turn counter-clockwise and scaled by
        // the ratio.
        curve.v = QPointF(-my, mx) * ratio * scale;
        curve.t0 = t0;
        // An end below the start is carried a turn on: 1.5π to 0.25π becomes 1.5π to 2.25π.
        curve.t1 = t1 > t0 ? t1 : t1 + 2 * pi;
        curve.prepare();
        const DxfFixtures::Deviation d = DxfFixtures::compare({curve}, pieces, scale);
        QVERIFY2(d.within, qPrintable(QStringLiteral("%1 display units off").arg(d.largest())));
        // A ratio of 1 is a circle, which must come out as a single arc.
        if (ratio == 1) {
            QCOMPARE(pieces.size(), 1);
            QVERIFY(d.largest() < 1e-9 * scale);
        }
    }

    void polylinesJoinTheirVertices_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("lines");
        // Flag bit 1 adds a fourth line back to the first vertex; 128 alone leaves the polyline
        // open.
        QTest::newRow("closed") << 1 << 4;
        QTest::newRow("open") << 0 << 3;
        QTest::newRow("line-type generation only") << 128 << 3;
        QTest::newRow("closed with line-type generation") << 129 << 4;
    }
    void polylinesJoinTheirVertices()
    {
        QFETCH(int, flags);
        QFETCH(int, lines);
        const auto pieces = read(drawing(polyline({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, flags)));
        QCOMPARE(pieces.size(), lines);
        QCOMPARE(lineOf(pieces[0]), QLineF(0, 0, 4, 0));
        QCOMPARE(lineOf(pieces[2]), QLineF(4, 3, 0, 3));
        if (lines == 4)
            QCOMPARE(lineOf(pieces[3]), QLineF(0, 3, 0, 0));
    }

    void polylineBulgesBecomeArcs()
    {
        // A half circle below the chord, and a closing segment rounded by the last
        // vertex's bulge: a quarter circle turning clockwise, also below.
        const double quarter = std::tan(pi / 8);
        // A bulge is the tangent of a quarter of the included angle: 1 means 180 degrees, tan(π/8)
        // means 90 degrees, and the sign gives the direction of turn.
        const auto pieces = read(drawing(polyline({{0, 0, 1}, {10, 0, -quarter}}, 1)));
        QCOMPARE(pieces.size(), 2);
        const ArcShape half = arcOf(pieces[0]);
        QVERIFY(near(half.centre, QPointF(5, 0)));
        QVERIFY(std::abs(half.rx - 5) < 1e-9 && std::abs(half.ry - 5) < 1e-9);
        // Counter-clockwise from 180 to 360 degrees, 2880 and 2880 sixteenths: the lower half.
        QVERIFY(sameAngle(half.start, 2880));
        QVERIFY(sameAngle(half.span, 2880));

        // From (10, 0) back to (0, 0) clockwise by 90 degrees: centre (5, 5), radius 5√2,
        // counter-clockwise from 225 to 315 degrees.
        const ArcShape closing = arcOf(pieces[1]);
        QVERIFY(near(closing.centre, QPointF(5, 5)));
        QVERIFY(std::abs(closing.rx - 5 * std::sqrt(2.0)) < 1e-9);
        QVERIFY(sameAngle(closing.start, 225 * 16));
        QVERIFY(sameAngle(closing.span, 90 * 16));
    }

    void filletOfAPolylineKeepsItsRadius()
    {
        // A 90-degree fillet of radius 2 between two straight runs.
        const double bulge = std::tan(pi / 8);
        // tan(π/8) on the second vertex rounds (8, 0) to (10, 2) by 90 degrees counter-clockwise:
        // centre (8, 2), from 270 to 360 degrees.
        const auto pieces = read(drawing(polyline({{0, 0}, {8, 0, bulge}, {10, 2}, {10, 10}}, 0)));
        QCOMPARE(pieces.size(), 3);
        const ArcShape fillet = arcOf(pieces[1]);
        QVERIFY(near(fillet.centre, QPointF(8, 2)));
        QVERIFY(std::abs(fillet.rx - 2) < 1e-9);
        QVERIFY(sameAngle(fillet.start, 270 * 16));
        QVERIFY(sameAngle(fillet.span, 90 * 16));
    }

    void blockReferencesCopyTheBlockMoved()
    {
        // The block's base point is (1, 1), so its content is shifted by the reference's (11, 1)
        // less (1, 1), that is by (10, 0).
        const QByteArray blocks = block("PIN", 1, 1, line(1, 1, 2, 3) + arc(1, 1, 1, 0, 90)
                                                          // An entity without a reader keeps the base point.
                                                          + pairs({{0, "TEXT"}, {100, "AcDbText"}, {10, "7"}, {20, "7"}, {1, "x"}}));
        const int before = plot->itemCount();
        // The reference to NONE finds no block and adds no piece.
        const auto pieces = read(drawing(insert("PIN", 11, 1) + insert("NONE", 0, 0), blocks));
        QCOMPARE(pieces.size(), 2);
        // The block's own lines draw nothing: only the drawing of the copies is on the plot.
        QCOMPARE(plot->itemCount(), before + 1);
        QVERIFY(items[0]->visible());
        // (1, 1)–(2, 3) moved by (10, 0).
        QCOMPARE(lineOf(pieces[0]), QLineF(11, 1, 12, 3));
        const ArcShape a = arcOf(pieces[1]);
        QCOMPARE(a.centre, QPointF(11, 1));
        QVERIFY(sameAngle(a.span, 1440));
    }

    void onlyTheEntitiesSectionCounts()
    {
        // drawing() ends its text with EOF, so the ENTITIES section appended after it is not read,
        // and nothing refers to the block ALONE.
        QByteArray text = drawing(line(0, 0, 1, 1), block("ALONE", 0, 0, line(5, 5, 6, 6)));
        text += section("ENTITIES", line(9, 9, 8, 8));
        const auto pieces = read(text);
        QCOMPARE(pieces.size(), 1);
        QCOMPARE(lineOf(pieces[0]), QLineF(0, 0, 1, 1));
        QCOMPARE(plot->itemCount(), 1);
    }

    void truncatedEntitiesKeepZerosAndTheNextEntity()
    {
        QByteArray lineWithoutEnd = pairs({{0, "LINE"}, {100, "AcDbLine"}, {10, "1"}, {20, "2"}, {11, "3"}});
        const auto pieces = read(drawing(lineWithoutEnd + circle(0, 0, 1) + arc(5, 5, 1, 0, 90)));
        QCOMPARE(pieces.size(), 3);
        // With group 21 missing, the end's y stays 0.
        QCOMPARE(lineOf(pieces[0]), QLineF(1, 2, 3, 0));
        QVERIFY(sameAngle(arcOf(pieces[1]).span, 5760));
        QVERIFY(sameAngle(arcOf(pieces[2]).span, 1440));
    }

    void lineEndsAndTextEncodingsDoNotMatter()
    {
        // The second line is on a layer named with non-ASCII bytes; with CR LF line ends both
        // lines must still read.
        QByteArray crlf = drawing(line(1, 2, 3, 4) + line(1, 1, 1, 1, "\xd0\xe0\xe7\xec\xe5\xf0"));
        crlf.replace("\n", "\r\n");
        QCOMPARE(read(crlf).size(), 2);

        QByteArray indented = drawing(circle(0, 0, 1));
        // Spaces around every line are ignored.
        indented.replace("\n", "  \n  ");
        QCOMPARE(read(indented).size(), 1);

        QByteArray noFinalEnd = section("ENTITIES", line(1, 2, 3, 4));
        // A section() with no EOF after it, and without its last newline.
        noFinalEnd.chop(1);
        QCOMPARE(read(noFinalEnd).size(), 1);
    }

    // An entity whose numbers cannot be drawn is named, and the rest of the drawing loads.
    void unusableEntitiesAreNamed_data()
    {
        QTest::addColumn<QByteArray>("entity");
        QTest::addColumn<QByteArray>("blocks");
        QTest::addColumn<QString>("unread");
        // The expected status texts: count × kind, with the reader's reason in parentheses.
        const QString line = QStringLiteral("1 × LINE (неверные числа)");
        const QString badSpline = QStringLiteral("1 × SPLINE (неверные числа)");
        QTest::newRow("nan") << DxfTestFiles::line(qQNaN(), 0, 1, 1) << QByteArray() << line;
        QTest::newRow("nan text") << pairs({{0, "LINE"}, {100, "AcDbLine"}, {10, "nan"}, {20, "0"}, {11, "1"}, {21, "1"}})
                                  << QByteArray() << line;
        QTest::newRow("beyond a double") << pairs({{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "1e400"}, {21, "1"}})
                                         << QByteArray() << line;
        // 1e308 is still a double, but times the load scale 1000 used below it is not.
        QTest::newRow("overflow by scale") << DxfTestFiles::line(1e308, 0, 1, 1) << QByteArray() << line;
        QTest::newRow("inf radius") << pairs({{0, "CIRCLE"}, {100, "AcDbCircle"}, {10, "0"}, {20, "0"}, {40, "inf"}})
                                    << QByteArray() << QStringLiteral("1 × CIRCLE (неверные числа)");
        QTest::newRow("radius 1e300") << pairs({{0, "CIRCLE"}, {10, "0"}, {20, "0"}, {40, "1e300"}}) << QByteArray()
                                      << QStringLiteral("1 × CIRCLE (неверные числа)");
        QTest::newRow("arc angle") << pairs({{0, "ARC"}, {100, "AcDbCircle"}, {10, "0"}, {20, "0"}, {40, "1"},
                                             {100, "AcDbArc"}, {50, "nan"}, {51, "1"}})
                                   << QByteArray() << QStringLiteral("1 × ARC (неверные числа)");
        QTest::newRow("ellipse ratio inf") << ellipse(0, 0, 1, 0, qInf()) << QByteArray()
                                           << QStringLiteral("1 × ELLIPSE (неверные числа)");
        QTest::newRow("ellipse ratio nan") << ellipse(0, 0, 1, 0, qQNaN()) << QByteArray()
                                           << QStringLiteral("1 × ELLIPSE (неверные числа)");
        QTest::newRow("ellipse axis 1e155") << ellipse(0, 0, 1e155, 0, 0.5) << QByteArray()
                                            << QStringLiteral("1 × ELLIPSE (неверные числа)");
        QTest::newRow("polyline vertex") << polyline({{0, 0}, {1e308, 1}}, 0) << QByteArray()
                                         << QStringLiteral("1 × LWPOLYLINE (неверные числа)");
        QTest::newRow("polyline bulge") << polyline({{0, 0, qQNaN()}, {1, 1}}, 0) << QByteArray()
                                        << QStringLiteral("1 × LWPOLYLINE (неверные числа)");
        // Nearly a whole turn on a circle far out of range: not its chord, the other part.
        QTest::newRow("polyline bulge 1e12") << polyline({{0, 0, 1e12}, {1, 0}}, 0) << QByteArray()
                                             << QStringLiteral("1 × LWPOLYLINE (неверные числа)");
        QTest::newRow("polyline bulge -1e300") << polyline({{0, 0, -1e300}, {1, 0}}, 0) << QByteArray()
                                               << QStringLiteral("1 × LWPOLYLINE (неверные числа)");
        QTest::newRow("old-style polyline bulge 1e12")
            << pairs({{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "0"}, {0, "VERTEX"}, {8, "0"}, {10, "0"}, {20, "0"},
                      {42, "1e12"}, {0, "VERTEX"}, {8, "0"}, {10, "1"}, {20, "0"}, {0, "SEQEND"}})
            << QByteArray() << QStringLiteral("1 × POLYLINE (неверные числа)");
        // NaN and infinity as older Microsoft libraries print them.
        QTest::newRow("1.#QNAN") << pairs({{0, "LINE"}, {10, "1.#QNAN"}, {20, "0"}, {11, "1"}, {21, "1"}}) << QByteArray()
                                 << line;
        QTest::newRow("-1.#IND00") << pairs({{0, "LINE"}, {10, "0"}, {20, "-1.#IND00"}, {11, "1"}, {21, "1"}})
                                   << QByteArray() << line;
        QTest::newRow("1.#INF") << pairs({{0, "CIRCLE"}, {10, "0"}, {20, "0"}, {40, "1.#INF"}}) << QByteArray()
                                << QStringLiteral("1 × CIRCLE (неверные числа)");
        QByteArray nanPoint = spline({{0, 0}, {1, 1}, {2, 0}, {3, 1}});
        // Puts NaN in the x of the fourth control point, the only group 10 with value 3.
        nanPoint.replace("\n10\n3\n", "\n10\nnan\n");
        QTest::newRow("spline nan point") << nanPoint << QByteArray() << badSpline;
        QTest::newRow("spline point at 1e300") << spline({{0, 0}, {1, 1}, {1e300, 0}, {3, 1}}) << QByteArray() << badSpline;
        QTest::newRow("spline point at 1e160") << spline({{0, 0}, {1, 1}, {1e160, 0}, {3, 1}}) << QByteArray() << badSpline;
        // A parabola whose parameter crosses it within 1e-20 of its start: no stretch of it
        // short enough to draw, where one piece was drawn 5 mm off.
        QTest::newRow("spline weights 1e-20 to 1e20") << spline({{0, 0}, {10, 10}, {20, 0}}, 2, {}, {1e-20, 1, 1e20})
                                                      << QByteArray() << QStringLiteral("1 × SPLINE (слишком сложная кривая)");
        QTest::newRow("insert scale 1e300") << pairs({{0, "INSERT"}, {2, "B"}, {10, "0"}, {20, "0"}, {41, "1e300"}})
                                            << block("B", 0, 0, DxfTestFiles::line(0, 0, 1, 1))
                                            << QStringLiteral("1 × INSERT (неверные числа)");
        // The block's base-point x becomes NaN; the reference is what gets named.
        QTest::newRow("block base nan") << insert("B", 0, 0)
                                        << QByteArray(block("B", 0, 0, DxfTestFiles::line(2, 3, 4, 5))).replace("\n10\n0\n20\n0\n30", "\n10\nnan\n20\n0\n30")
                                        << QStringLiteral("1 × INSERT (неверные числа)");
        QTest::newRow("missing block") << insert("A", 0, 0) << QByteArray()
                                       << QStringLiteral("1 × INSERT (нет блока «A»)");
        // A 3 by 2 grid of references (70 columns, 71 rows, 44 and 45 spacing) makes 6 copies of
        // B. Each copy names the missing block, giving 6 ×.
        QTest::newRow("missing block within a block")
            << pairs({{0, "INSERT"}, {2, "B"}, {10, "0"}, {20, "0"}, {70, "3"}, {71, "2"}, {44, "1"}, {45, "1"}})
            << block("B", 0, 0, insert("Nowhere", 0, 0)) << QStringLiteral("6 × INSERT (нет блока «Nowhere»)");
        // Within range in the block, put beyond it by the reference: named at each copy,
        // flattened only once.
        QTest::newRow("block spline put out of range")
            << pairs({{0, "INSERT"}, {2, "B"}, {10, "0"}, {20, "0"}, {41, "1e9"}, {42, "1e9"}, {70, "10"}, {71, "10"},
                      {44, "1"}, {45, "1"}})
            << block("B", 0, 0, spline({{0, 0}, {1, 1}, {2, 0}, {3, 1}})) << QStringLiteral("100 × SPLINE (неверные числа)");
    }
    void unusableEntitiesAreNamed()
    {
        QFETCH(QByteArray, entity);
        QFETCH(QByteArray, blocks);
        QFETCH(QString, unread);
        const QString path = QDir::current().filePath(QStringLiteral("drawing.dxf"));
        // The circle comes first, so whatever the bad entity, exactly one piece loads, and it is
        // that circle read at scale 1000.
        QVERIFY(write(path, drawing(circle(0, 0, 1) + entity, blocks)));
        DxfReader reader(plot);
        QVERIFY(reader.load(path, 1000));
        QCOMPARE(reader.pieceCount(), 1);
        QCOMPARE(unreadOf(reader), unread);
        items = reader.takeItems();
        QCOMPARE(items.size(), 1);
        const ArcShape c = arcOf(qobject_cast<DrawingItem *>(items[0])->pieces()[0]);
        QCOMPARE(c.rx, 1000.0);
        QVERIFY(sameAngle(c.span, 5760));
        QCOMPARE(plot->itemCount(), 1);
    }

    // A file that is not a DXF drawing, or whose pairs are broken or cut off, is refused
    // with where it breaks; nothing is read into a drawing.
    void brokenFilesAreRefusedWithTheirReason_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("found");
        QTest::addColumn<int>("line");
        const QByteArray good = DxfTestFiles::line(0, 0, 1, 1);
        // The line of the mark, counted from 1.
        const auto lineOfMark = [](const QByteArray &text) { return int(text.left(text.indexOf('@')).count('\n')) + 1; };
        // '@' marks the x of the second LINE's start; each row swaps a bad number in for it.
        const QByteArray numberAt = drawing(good + pairs({{0, "LINE"}, {8, "0"}, {10, "@"}, {20, "2"}, {11, "10"}, {21, "5"}}));
        const auto number = [&](const QByteArray &value) { return QByteArray(numberAt).replace("@", value); };
        const int numberLine = lineOfMark(numberAt);
        const int badNumber = int(DxfReader::Error::BadNumber);
        QTest::newRow("decimal comma") << number("1,5") << badNumber << QStringLiteral("1,5") << numberLine;
        QTest::newRow("two points") << number("1.5.3") << badNumber << QStringLiteral("1.5.3") << numberLine;
        QTest::newRow("digits apart") << number("1 000") << badNumber << QStringLiteral("1 000") << numberLine;
        QTest::newRow("hexadecimal") << number("0x10") << badNumber << QStringLiteral("0x10") << numberLine;
        QTest::newRow("empty number") << number("") << badNumber << QString() << numberLine;
        // Every group 70 whose value is 0 takes the mark; the error line is that of the first
        // mark.
        const QByteArray flagAt = drawing(insert("B", 0, 0), block("B", 0, 0, good)).replace("\n70\n0\n", "\n70\n@\n");
        QTest::newRow("flags") << QByteArray(flagAt).replace("@", "O") << badNumber << QStringLiteral("O")
                               << lineOfMark(flagAt);
        // '@' stands on a code line whose value line reads 10, followed by the pair 21/5 and a
        // good line.
        const QByteArray codeAt = drawing(good + pairs({{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}}) + "@\n10\n21\n5\n" + good);
        const auto code = [&](const QByteArray &line) { return QByteArray(codeAt).replace("@", line); };
        const int codeLine = lineOfMark(codeAt);
        const int badCode = int(DxfReader::Error::BadCode);
        QTest::newRow("letter O") << code("2O") << badCode << QStringLiteral("2O") << codeLine;
        QTest::newRow("code with a point") << code("10.0") << badCode << QStringLiteral("10.0") << codeLine;
        QTest::newRow("code beyond an integer") << code("99999999999") << badCode << QStringLiteral("99999999999") << codeLine;
        QTest::newRow("blank code line") << code("") << badCode << QString() << codeLine;
        QByteArray cut = drawing(good + good);
        // Cut just before the second LINE's group 11; the error line is the last whole line.
        cut.truncate(cut.lastIndexOf("11\n"));
        const int truncated = int(DxfReader::Error::Truncated);
        QTest::newRow("cut inside a LINE") << cut << truncated << QStringLiteral("ENTITIES") << int(cut.count('\n'));
        QByteArray afterCode = drawing(good);
        // Cut after the last 21 code line, before its value.
        afterCode.truncate(afterCode.lastIndexOf("21\n") + 3);
        QTest::newRow("cut after a code") << afterCode << truncated << QStringLiteral("ENTITIES") << int(afterCode.count('\n'));
        QByteArray inBlocks = drawing(insert("B", 0, 0), block("B", 0, 0, good));
        // Cut before ENDBLK, inside BLOCKS.
        inBlocks.truncate(inBlocks.indexOf("ENDBLK"));
        QTest::newRow("cut inside a block") << inBlocks << truncated << QStringLiteral("BLOCKS") << int(inBlocks.count('\n'));
        QByteArray inHeader = drawing(good);
        // Cuts off the 0 before ENDSEC and everything after, so the header is never closed.
        inHeader.truncate(inHeader.indexOf("ENDSEC") - 2);
        QTest::newRow("cut inside the header") << inHeader << truncated << QStringLiteral("HEADER") << int(inHeader.count('\n'));

        const int notDxf = int(DxfReader::Error::NotDxf);
        // A UTF-16 little-endian byte order mark, then each byte of the drawing followed by a NUL.
        QByteArray utf16("\xFF\xFE");
        for (char c : drawing(good)) {
            utf16 += c;
            utf16 += '\0';
        }
        QTest::newRow("UTF-16") << utf16 << notDxf << QString() << 0;
        QByteArray noise;
        quint32 seed = 7;
        // A fixed linear congruential sequence, keeping the top byte of each state, gives 3000
        // bytes of noise.
        for (int i = 0; i < 3000; ++i) {
            seed = seed * 1664525u + 1013904223u;
            noise += char(seed >> 24);
        }
        QTest::newRow("random bytes") << noise << notDxf << QString() << 0;
        QTest::newRow("text") << QByteArray("Чертёж детали\nне DXF\n") << notDxf << QString() << 0;
        // A LINE with no SECTION around it.
        QTest::newRow("pairs without a section") << good << notDxf << QString() << 0;
        QTest::newRow("DWG") << QByteArray("AC1032\0\0\0\0\0\x01\x02", 13) << int(DxfReader::Error::Dwg) << QString() << 0;
        // NULs within the drawing, not after it: not text.
        QTest::newRow("NULs within") << QByteArray(drawing(good)).replace("LINE", QByteArray("LI\0E", 4)) << notDxf
                                     << QString() << 0;
        // Every section is read, up to EOF.
        const QByteArray objects = drawing(good).replace("0\nEOF\n", section("OBJECTS", pairs({{0, "DICTIONARY"}, {70, "@"}})));
        QTest::newRow("broken after the entities") << QByteArray(objects).replace("@", "x") << badNumber << QStringLiteral("x")
                                                   << lineOfMark(objects);
        QByteArray cutInObjects = objects;
        // Cut before that 70, inside OBJECTS.
        cutInObjects.truncate(cutInObjects.indexOf("70\n@"));
        QTest::newRow("cut off after the entities") << cutInObjects << truncated << QStringLiteral("OBJECTS")
                                                    << int(cutInObjects.count('\n'));
    }
    void brokenFilesAreRefusedWithTheirReason()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, error);
        QFETCH(QString, found);
        QFETCH(int, line);
        const QString path = QDir::current().filePath(QStringLiteral("broken.dxf"));
        QVERIFY(write(path, content));
        DxfReader reader(plot);
        QVERIFY(!reader.load(path, 1));
        QCOMPARE(int(reader.error()), error);
        // A refused file leaves no pieces and nothing on the plot.
        QCOMPARE(reader.pieceCount(), 0);
        QCOMPARE(plot->itemCount(), 0);
        if (line > 0) {
            QCOMPARE(reader.errorText(), found);
            QCOMPARE(reader.errorLine(), line);
        }
    }

    // Line ends of CR alone read as any other.
    void carriageReturnLineEnds()
    {
        QByteArray text = drawing(DxfTestFiles::line(1, 2, 3, 4) + circle(0, 0, 1));
        text.replace("\n", "\r");
        const auto pieces = read(text);
        QCOMPARE(pieces.size(), 2);
        QCOMPARE(lineOf(pieces[0]), QLineF(1, 2, 3, 4));
    }

    // Files that some writers or copies damage in ways that still hold a drawing: it is read
    // as the file holds it, every section where it stands.
    void readsWhatTheFileHolds_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Start, middle and end of each piece, in order.
        QTest::addColumn<QVector<QPointF>>("traced");
        QTest::addColumn<QString>("unread");
        const auto along = [](QPointF a, QPointF b) { return QVector<QPointF>{a, (a + b) / 2, b}; };
        const QByteArray unit = pairs({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}});
        const QVector<QPointF> unitLine = along({0, 0}, {1, 0});

        const QByteArray small = section("ENTITIES", unit) + pairs({{0, "EOF"}});
        // Padded with NULs to 512 bytes.
        QTest::newRow("NULs after EOF") << small + QByteArray(512 - small.size(), '\0') << unitLine << QString();
        QByteArray lines;
        for (int i = 0; i < 40; ++i)
            lines += DxfTestFiles::line(i, 0, i, 1);
        QByteArray padded = drawing(lines);
        // Padded to the next multiple of 4096; a text already a multiple gets a whole 4096 more.
        padded += QByteArray(4096 - padded.size() % 4096, '\0');
        QVector<QPointF> forty;
        for (int i = 0; i < 40; ++i)
            forty << along(QPointF(i, 0), QPointF(i, 1));
        QTest::newRow("NULs after EOF, a few KiB") << padded << forty << QString();
        QTest::newRow("NULs after ENDSEC") << section("ENTITIES", unit) + QByteArray(100, '\0') << unitLine << QString();
        QTest::newRow("NULs on the line of EOF") << section("ENTITIES", unit) + "0\nEOF" + QByteArray(30, '\0')
                                                 << unitLine << QString();
        QTest::newRow("CR CR LF") << QByteArray(small).replace("\n", "\r\r\n") << unitLine << QString();
        QTest::newRow("blank lines before the first code") << "\n  \r\n" + small << unitLine << QString();

        // $INSUNITS 1 reads the unit line as 25.4 long, even when the header comes after the
        // entities.
        const QByteArray inches = section("HEADER", pairs({{9, "$INSUNITS"}, {70, "1"}}));
        QTest::newRow("HEADER after ENTITIES") << section("ENTITIES", unit) + inches + pairs({{0, "EOF"}})
                                               << along({0, 0}, {25.4, 0}) << QString();
        QTest::newRow("ENTITIES twice") << section("ENTITIES", unit) + section("ENTITIES", DxfTestFiles::line(0, 1, 0, 2))
                                        << unitLine + along({0, 1}, {0, 2}) << QString();
        QTest::newRow("BLOCKS after ENTITIES")
            << section("ENTITIES", insert("B", 5, 0)) + section("BLOCKS", block("B", 0, 0, unit)) << along({5, 0}, {6, 0})
            << QString();
        // Layer F has flag 1 in the layer table. Its line is not drawn and not listed as unread,
        // although the table comes after the entities.
        const QByteArray frozen = section("TABLES", pairs({{0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "F"}, {70, "1"},
                                                           {62, "7"}, {0, "ENDTAB"}}));
        QTest::newRow("TABLES after ENTITIES")
            << section("ENTITIES", unit + DxfTestFiles::line(0, 1, 0, 2, "F")) + frozen << unitLine << QString();
        // A second SECTION opens before the first is closed; both ENTITIES are read.
        QTest::newRow("a section within unclosed ENTITIES")
            << pairs({{0, "SECTION"}, {2, "ENTITIES"}}) + unit + section("ENTITIES", DxfTestFiles::line(0, 1, 0, 2))
            << unitLine + along({0, 1}, {0, 2}) << QString();
        // What stands outside every section is no part of the drawing, and named.
        const QByteArray stray = DxfTestFiles::line(0, 2, 1, 2);
        // The stray line comes after the inner ENDSEC and before the outer one, and is named as
        // outside a section.
        QTest::newRow("a line after a section within a section")
            << pairs({{0, "SECTION"}, {2, "ENTITIES"}}) + unit + section("ENTITIES", DxfTestFiles::line(0, 1, 1, 1))
                   + stray + pairs({{0, "ENDSEC"}, {0, "EOF"}})
            << unitLine + along({0, 1}, {1, 1}) << QStringLiteral("1 × LINE (вне раздела)");
        // Two stray lines and a TEXT sit between sections; nothing refers to the block holding
        // another stray line.
        QTest::newRow("records between sections")
            << section("ENTITIES", unit) + stray + stray + pairs({{0, "TEXT"}, {1, "A"}})
                   + section("BLOCKS", block("B", 0, 0, stray)) + pairs({{0, "EOF"}})
            << unitLine << QStringLiteral("2 × LINE (вне раздела), 1 × TEXT (вне раздела)");
        QTest::newRow("a line before the first section") << stray + small << unitLine
                                                         << QStringLiteral("1 × LINE (вне раздела)");
        // The stray line before ENTITIES is named once, though the later header scales the
        // entities to 25.4.
        QTest::newRow("read once more after a later header")
            << stray + section("ENTITIES", unit) + inches + pairs({{0, "EOF"}}) << along({0, 0}, {25.4, 0})
            << QStringLiteral("1 × LINE (вне раздела)");
        // A record inside HEADER is neither drawn nor named.
        QTest::newRow("a record within the header") << section("HEADER", stray) + small << unitLine << QString();

        // Turned by a multiple of a turn and a bit: 1.234e300 degrees are 168 degrees exactly,
        // 1e17 degrees 280 degrees.
        const auto turned = [&](const QByteArray &degrees) {
            return drawing(pairs({{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}, {50, degrees}}),
                           block("B", 0, 0, unit));
        };
        const auto end = [&](double degrees) {
            return along({0, 0}, {std::cos(degrees * pi / 180), std::sin(degrees * pi / 180)});
        };
        QTest::newRow("reference turned 1.234e+300 degrees") << turned("1.234e+300") << end(168) << QString();
        QTest::newRow("reference turned 1e17 degrees") << turned("1e17") << end(280) << QString();
        // cos 1e22 and sin 1e22, as worked out to the last digit elsewhere; the end lies
        // past half a turn, the middle of the arc by the half-angle formulas.
        const double c = 0.5232147853951389;
        const double sn = -0.8522008497671888;
        QTest::newRow("ellipse ending 1e22 radians on")
            << drawing(ellipse(0, 0, 1, 0, 1, 0, 1e22))
            << QVector<QPointF>{{1, 0}, {-std::sqrt((1 + c) / 2), std::sqrt((1 - c) / 2)}, {c, sn}} << QString();
        // An arc of nearly a whole turn on a circle of radius 250000, below its chord.
        QTest::newRow("bulge 1e6") << drawing(polyline({{0, 0, 1e6}, {1, 0}}, 0))
                                   << QVector<QPointF>{{0, 0}, {0.5, -5e5}, {1, 0}} << QString();
    }
    void readsWhatTheFileHolds()
    {
        QFETCH(QByteArray, content);
        QFETCH(QVector<QPointF>, traced);
        QFETCH(QString, unread);
        const QString path = QDir::current().filePath(QStringLiteral("drawing.dxf"));
        QVERIFY(write(path, content));
        DxfReader reader(plot);
        QVERIFY2(reader.load(path, 1), qPrintable(QString::number(int(reader.error()))));
        QCOMPARE(unreadOf(reader), unread);
        items = reader.takeItems();
        QCOMPARE(items.size(), 1);
        const QVector<QPointF> got = tracedOf(qobject_cast<DrawingItem *>(items[0])->pieces());
        QCOMPARE(got.size(), traced.size());
        for (int i = 0; i < got.size(); ++i) {
            // Tolerance is 1e-9 times the larger expected coordinate, and at least 1e-9.
            const double tolerance = 1e-9 * std::max({1.0, std::abs(traced[i].x()), std::abs(traced[i].y())});
            QVERIFY2(near(got[i], traced[i], tolerance),
                     qPrintable(QStringLiteral("point %1: (%2, %3)").arg(i).arg(got[i].x(), 0, 'g', 17).arg(got[i].y(), 0, 'g', 17)));
        }
    }

    void refusedFilesLeaveNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("error");
        QTest::newRow("missing") << QStringLiteral("missing.dxf") << int(DxfReader::Error::CannotOpen);
        QTest::newRow("folder") << QStringLiteral("folder.dxf") << int(DxfReader::Error::CannotOpen);
        QTest::newRow("too many") << QStringLiteral("many.dxf") << int(DxfReader::Error::TooManyItems);
        QTest::newRow("squared by references") << QStringLiteral("squared.dxf") << int(DxfReader::Error::TooManyItems);
        QTest::newRow("too large") << QStringLiteral("large.dxf") << int(DxfReader::Error::TooLarge);
        QTest::newRow("binary") << QStringLiteral("binary.dxf") << int(DxfReader::Error::Binary);
        QTest::newRow("binary, as written") << DxfFixtures::path("binary_R2018.dxf") << int(DxfReader::Error::Binary);
        QTest::newRow("block in itself") << QStringLiteral("itself.dxf") << int(DxfReader::Error::BlockCycle);
        QTest::newRow("blocks in each other") << QStringLiteral("cycle.dxf") << int(DxfReader::Error::BlockCycle);
        QTest::newRow("one level too deep") << QStringLiteral("deep.dxf") << int(DxfReader::Error::TooDeep);
        QTest::newRow("10^20 lines from 20 blocks") << QStringLiteral("power.dxf") << int(DxfReader::Error::TooManyItems);
        QTest::newRow("10^20 texts from 20 blocks") << QStringLiteral("texts.dxf") << int(DxfReader::Error::TooManyCopies);
    }
    void refusedFilesLeaveNothing()
    {
        QFETCH(QString, name);
        QFETCH(int, error);
        // A folder named folder.dxf, which load cannot open as a file.
        QDir().mkpath(QStringLiteral("folder.dxf"));
        if (name == QLatin1String("many.dxf")) {
            QByteArray lines;
            // One line more than maxItems.
            for (int i = 0; i < DxfReader::maxItems + 1; ++i)
                lines += line(i, 0, i, 1);
            QVERIFY(write(name, drawing(lines)));
        } else if (name == QLatin1String("squared.dxf")) {
            // 400 lines inserted 400 times from a file of a few thousand lines.
            QByteArray lines;
            QByteArray inserts;
            for (int i = 0; i < 400; ++i) {
                lines += line(i, 0, i, 1);
                inserts += insert("B", i, 0);
            }
            QVERIFY(write(name, drawing(inserts, block("B", 0, 0, lines))));
        } else if (name == QLatin1String("large.dxf")) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray start = drawing(line(0, 0, 1, 1));
            QVERIFY(file.write(start) == start.size());
            // Only the start is written; resize then makes the file one byte over maxFileSize.
            QVERIFY(file.resize(DxfReader::maxFileSize + 1));
        } else if (name == QLatin1String("binary.dxf")) {
            // sizeof counts the literal's closing NUL, so - 1 leaves it out.
            static const char binary[] = "AutoCAD Binary DXF\r\n\x1a\0\x01\x02";
            QVERIFY(write(name, QByteArray(binary, sizeof binary - 1)));
        } else if (name == QLatin1String("itself.dxf")) {
            // The inner reference names self in lower case and still closes a cycle; SELF is the
            // block reported.
            QVERIFY(write(name, drawing(insert("SELF", 0, 0), block("SELF", 0, 0, line(0, 0, 1, 1) + insert("self", 1, 0)))));
        } else if (name == QLatin1String("cycle.dxf")) {
            // A refers to B and B refers to A; the cycle is reported at A.
            QVERIFY(write(name, drawing(insert("A", 0, 0), block("A", 0, 0, insert("B", 1, 0)) + block("B", 0, 0, insert("A", 0, 1)))));
        } else if (name == QLatin1String("deep.dxf")) {
            // One level more than maxNesting.
            QVERIFY(write(name, nested(DxfReader::maxNesting + 1, 1, line(0, 0, 1, 1))));
        } else if (name == QLatin1String("power.dxf")) {
            // 20 levels of 10 references each; the line copies end in TooManyItems, while the TEXT
            // copies in texts.dxf draw nothing and end in TooManyCopies.
            QVERIFY(write(name, nested(20, 10, line(0, 0, 1, 1))));
        } else if (name == QLatin1String("texts.dxf")) {
            QVERIFY(write(name, nested(20, 10, pairs({{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {1, "A"}}))));
        }

        const int before = plot->itemCount();
        {
            DxfReader reader(plot);
            QVERIFY(!reader.load(name, 1));
            QCOMPARE(int(reader.error()), error);
            // A refused load keeps no items and counts no pieces.
            QVERIFY(reader.items().isEmpty());
            QCOMPARE(reader.pieceCount(), 0);
            QCOMPARE(plot->itemCount(), before);
            if (error == int(DxfReader::Error::BlockCycle))
                QCOMPARE(reader.errorBlock(), name == QLatin1String("itself.dxf") ? QStringLiteral("SELF") : QStringLiteral("A"));
        }
        // Still unchanged once the reader is gone.
        QCOMPARE(plot->itemCount(), before);
    }

    void aReaderTakesItsItemsAlongUnlessHandedOver()
    {
        QVERIFY(write(QStringLiteral("two.dxf"), drawing(line(0, 0, 1, 1) + circle(0, 0, 1))));
        {
            DxfReader reader(plot);
            QVERIFY(reader.load(QStringLiteral("two.dxf"), 1));
            QCOMPARE(reader.pieceCount(), 2);
            QCOMPARE(plot->itemCount(), 1);
        }
        // Items not taken go with the reader, so the plot is empty again.
        QCOMPARE(plot->itemCount(), 0);

        QCOMPARE(plot->itemCount(), 0);

        // Read without a plot: the lines are counted, nothing is drawn.
        DxfReader unplotted(nullptr);
        QVERIFY(unplotted.load(QStringLiteral("two.dxf"), 1));
        QCOMPARE(unplotted.pieceCount(), 2);
        QVERIFY(unplotted.items().isEmpty());
    }

    // Drawings as a DXF library writes them, in every version that has their entities,
    // against the geometry that library says a CAD program shows.
    // Rational splines, whose parameter may run on fast between points taken along it, and
    // curves under references that scale them unevenly or mirror them: the drawing starts and
    // ends where the curve worked out from its definition does, and keeps within 0.1 µm of
    // it at its middle and at its worst point, both ways.
    void curvesKeepToTheirDefinition_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<DxfFixtures::Curve>("curve");
        // A rational spline written with the given weights and default knots.
        const auto rational = [](int degree, const std::vector<QPointF> &points, const std::vector<double> &weights) {
            return drawing(spline(QVector<QPointF>(points.begin(), points.end()), degree, {}, weights));
        };
        const std::vector<QPointF> cad{{-31.752, -11.874}, {-75.482, -45.970}, {-92.535, -81.155},
                                       {-90.512, -27.303}, {-39.718, -12.639}};
        const std::vector<double> cadWeights{1.6447, 1.4262, 1.6802, 2.6030, 0.6678};
        QTest::newRow("rational cubic of a CAD library") << rational(3, cad, cadWeights) << nurbs(3, cad, cadWeights);
        // Drawn as one piece 0.66 mm off before; 28 and 32 µm off.
        const std::vector<QPointF> q0{{-14, 22}, {-42, 14}, {91, 52}};
        const std::vector<double> w0{0.1, 0.3, 10};
        QTest::newRow("rational quadratic of one span") << rational(2, q0, w0) << nurbs(2, q0, w0);
        const std::vector<QPointF> q1{{-53, -52}, {-70, 16}, {-45, -84}, {-21, 92}};
        const std::vector<double> w1{10, 10, 0.1, 1.8};
        QTest::newRow("rational quadratic, weights 0.1 to 10") << rational(2, q1, w1) << nurbs(2, q1, w1);
        const std::vector<QPointF> q2{{-14, -38}, {61, -20}, {50, 21}, {50, 7}, {50, 67}};
        const std::vector<double> w2{0.8, 10, 0.1, 3.3, 0.4};
        QTest::newRow("rational quadratic over three spans") << rational(2, q2, w2) << nurbs(2, q2, w2);
        // 0.33 µm off before.
        const std::vector<QPointF> c1{{-23.6, 94.1}, {-1.8, -30.6}, {88.8, -90.8}, {-94.8, 39.2}};
        const std::vector<double> cw1{0.1, 0.1, 10, 0.1};
        QTest::newRow("rational cubic, weights 0.1 to 10") << rational(3, c1, cw1) << nurbs(3, c1, cw1);

        // Placed by a reference mirrored, scaled unevenly and turned: the same curve of the
        // points placed, the weights kept.
        const Placed mirrored{{10, 5}, -2, 0.5, 30};
        std::vector<QPointF> placed;
        for (const QPointF &p : q1)
            placed.push_back(mirrored.point(p));
        QTest::newRow("rational spline in a mirrored, unevenly scaled reference")
            << drawing(mirrored.reference("S"), block("S", 0, 0, spline(QVector<QPointF>(q1.begin(), q1.end()), 2, {}, w1)))
            << nurbs(2, placed, w1);
        const Placed stretched{{-3, 2}, 1, 4, 20};
        DxfFixtures::Curve ellipse;
        ellipse.kind = DxfFixtures::Curve::Conic;
        // An uneven scale maps the ellipse to c + u cos t + v sin t, with u and v the placed
        // half-axes, no longer at right angles. They come from (10, 0) and (0, 10 × 0.3), scaled
        // by (1, 4) and turned 20 degrees.
        ellipse.c = stretched.point({0, 0});
        ellipse.u = stretched.vector({10, 0});
        ellipse.v = stretched.vector({0, 3});
        ellipse.t0 = 0;
        ellipse.t1 = 2 * pi;
        QTest::newRow("ellipse in an unevenly scaled reference")
            << drawing(stretched.reference("E"), block("E", 0, 0, DxfTestFiles::ellipse(0, 0, 10, 0, 0.3))) << ellipse;
    }
    void curvesKeepToTheirDefinition()
    {
        QFETCH(QByteArray, content);
        QFETCH(DxfFixtures::Curve, curve);
        const QString path = QDir::current().filePath(QStringLiteral("curve.dxf"));
        QVERIFY(write(path, content));
        DxfReader reader(plot);
        QVERIFY(reader.load(path, 1));
        // No part of these curves may be left unread.
        QCOMPARE(unreadOf(reader), QString());
        items = reader.takeItems();
        QCOMPARE(items.size(), 1);
        const QVector<Piece> pieces = qobject_cast<DrawingItem *>(items.first())->pieces();
        curve.prepare();
        // The least distance from q to either end of any piece.
        const auto nearestEnd = [&](QPointF q) {
            double nearest = qInf();
            for (const Piece &piece : pieces) {
                const QVector<QPointF> ends = tracedOf({piece});
                nearest = std::min({nearest, std::hypot(q.x() - ends[0].x(), q.y() - ends[0].y()),
                                    std::hypot(q.x() - ends[2].x(), q.y() - ends[2].y())});
            }
            return nearest;
        };
        // For splines, the curve's first and last points must each be an end of some piece within
        // 1e-9.
        if (curve.kind == DxfFixtures::Curve::Spline) {
            QVERIFY(nearestEnd(curve.at(curve.from())) <= 1e-9);
            QVERIFY(nearestEnd(curve.at(curve.to())) <= 1e-9);
        }
        double middle = qInf();
        for (const Piece &piece : pieces)
            middle = std::min(middle, DxfFixtures::distanceToPiece(curve.at((curve.from() + curve.to()) / 2), piece));
        QVERIFY2(middle <= DxfFixtures::curveTolerance, qPrintable(QString::number(middle)));
        const DxfFixtures::Deviation d = DxfFixtures::compare({curve}, pieces);
        QVERIFY2(d.within, qPrintable(QStringLiteral("curve to pieces %1 mm, pieces to curve %2 mm")
                                          .arg(d.curvesToPieces)
                                          .arg(d.piecesToCurves)));
    }

    void showsWhatCadProgramsShow_data()
    {
        QTest::addColumn<QString>("name");
        const QVector<QPair<QString, QStringList>> cases{
            {"basic", allVersions},
            {"polyline_bulges", allVersions},
            {"polyline_3d", allVersions},
            {"lwpolyline", versionsWithoutR12},
            {"insert_scaled", allVersions},
            {"insert_mirrored", allVersions},
            {"insert_rotated", allVersions},
            {"insert_nonuniform", allVersions},
            {"insert_nested", allVersions},
            {"insert_array", allVersions},
            {"extrusion", allVersions},
            {"extrusion_tilted", allVersions},
            {"units_1", versionsWithoutR12},
            {"units_2", versionsWithoutR12},
            {"units_5", versionsWithoutR12},
            {"units_6", versionsWithoutR12},
            {"units_13", versionsWithoutR12},
            {"layers", allVersions},
            {"paperspace", allVersions},
            {"splines", versionsWithoutR12},
            {"ellipses", versionsWithoutR12},
            {"unread", allVersions},
        };
        for (const auto &c : cases)
            for (const QString &version : c.second)
                QTest::newRow(qPrintable(c.first + ' ' + version)) << c.first + '_' + version;
    }
    void showsWhatCadProgramsShow()
    {
        QFETCH(QString, name);
        QString problem;
        // The reference curves come from a JSON file; an empty list fails with the reason held in
        // problem.
        const QVector<DxfFixtures::Curve> curves = DxfFixtures::readReference(name + ".json", &problem);
        QVERIFY2(!curves.isEmpty(), qPrintable(problem));
        DxfReader reader(plot);
        QVERIFY(reader.load(DxfFixtures::path(name + ".dxf"), 1));
        items = reader.takeItems();
        QCOMPARE(items.size(), 1);
        const QVector<Piece> pieces = qobject_cast<DrawingItem *>(items.first())->pieces();
        const DxfFixtures::Deviation d = DxfFixtures::compare(curves, pieces);
        qInfo("%s: %d curves as %d pieces, largest distance %.2g mm", qPrintable(name), curves.size(), pieces.size(),
              d.largest());
        QVERIFY2(d.within, qPrintable(QStringLiteral("curves to pieces %1 mm, pieces to curves %2 mm")
                                          .arg(d.curvesToPieces)
                                          .arg(d.piecesToCurves)));
    }

    void saysWhatItLeavesOut_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unread");
        QTest::addColumn<int>("hidden");
        QTest::addColumn<int>("paperSpace");
        QTest::addColumn<int>("annotations");
        // Every version's unread fixture holds these three kinds; the later versions add five
        // more.
        const QString r12 = QStringLiteral("2 × 3DFACE, 1 × POLYLINE (сеть), 1 × SOLID");
        QTest::newRow("R12") << "unread_R12" << r12 << 0 << 0 << 3;
        for (const QString &version : versionsWithoutR12)
            QTest::newRow(qPrintable(version))
                << "unread_" + version
                << r12 + QStringLiteral(", 1 × XLINE, 1 × RAY, 2 × REGION, 1 × 3DSOLID, 1 × MLINE") << 0 << 0 << 6;
        QTest::newRow("spline through points") << "spline_fit_points_R2018"
                                               << QStringLiteral("1 × SPLINE (по определяющим точкам)") << 0 << 0 << 0;
        for (const QString &version : allVersions) {
            // The layer and paper-space fixtures report no unread kinds, but 7 hidden and 5
            // paper-space entities.
            QTest::newRow(qPrintable("layers " + version)) << "layers_" + version << QString() << 7 << 0 << 0;
            QTest::newRow(qPrintable("paper space " + version)) << "paperspace_" + version << QString() << 0 << 5 << 0;
        }
        QTest::newRow("nothing readable") << "nothing_readable_R2018" << QStringLiteral("1 × REGION, 2 × 3DSOLID") << 0
                                          << 0 << 1;
    }
    void saysWhatItLeavesOut()
    {
        QFETCH(QString, name);
        QFETCH(QString, unread);
        QFETCH(int, hidden);
        QFETCH(int, paperSpace);
        QFETCH(int, annotations);
        DxfReader reader(plot);
        QVERIFY(reader.load(DxfFixtures::path(name + ".dxf"), 1));
        QStringList kinds;
        for (const DxfReader::Omission &o : reader.unread())
            kinds << QStringLiteral("%1 × %2").arg(o.count).arg(o.kind);
        QCOMPARE(kinds.join(QStringLiteral(", ")), unread);
        QCOMPARE(reader.hiddenCount(), hidden);
        QCOMPARE(reader.paperSpaceCount(), paperSpace);
        QCOMPARE(reader.annotationCount(), annotations);
    }

    // As R12 files are written: no subclass markers, old-style polylines.
    void readsEntitiesWithoutSubclassMarkers()
    {
        // Written without 100 subclass groups; the block's base point is (0, 0).
        const QByteArray blocks = pairs({{0, "BLOCK"}, {8, "0"}, {2, "PIN"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"},
                                         {0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "0"}, {21, "2"},
                                         {0, "ENDBLK"}, {8, "0"}});
        // The POLYLINE, closed by 70 = 1, takes its vertices from VERTEX records up to SEQEND:
        // (10, 0) with bulge 1, then (14, 0) and (14, 3).
        const QByteArray entities =
            pairs({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "1"}, {31, "0"},
                   {0, "ARC"}, {8, "0"}, {10, "5"}, {20, "5"}, {30, "0"}, {40, "2"}, {50, "0"}, {51, "90"},
                   {0, "POLYLINE"}, {8, "0"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "1"},
                   {0, "VERTEX"}, {8, "0"}, {10, "10"}, {20, "0"}, {42, "1"},
                   {0, "VERTEX"}, {8, "0"}, {10, "14"}, {20, "0"},
                   {0, "VERTEX"}, {8, "0"}, {10, "14"}, {20, "3"},
                   {0, "SEQEND"}, {8, "0"},
                   {0, "INSERT"}, {8, "0"}, {2, "PIN"}, {10, "20"}, {20, "1"}, {30, "0"}});
        const auto pieces = read(section("BLOCKS", blocks) + section("ENTITIES", entities));
        QCOMPARE(pieces.size(), 6);
        QCOMPARE(lineOf(pieces[0]), QLineF(0, 0, 1, 1));
        const ArcShape a = arcOf(pieces[1]);
        QCOMPARE(a.centre, QPointF(5, 5));
        QVERIFY(sameAngle(a.span, 1440));
        // The polyline: a half circle below its chord, a line, and closed back.
        const ArcShape half = arcOf(pieces[2]);
        // Bulge 1 from (10, 0) to (14, 0) gives centre (12, 0), radius 2, and the lower half.
        QVERIFY(near(half.centre, QPointF(12, 0)));
        QVERIFY(sameAngle(half.start, 2880) && sameAngle(half.span, 2880));
        QCOMPARE(lineOf(pieces[3]), QLineF(14, 0, 14, 3));
        // The closing line back to the first vertex.
        QCOMPARE(lineOf(pieces[4]), QLineF(14, 3, 10, 0));
        // The block's line (0, 0)–(0, 2), placed at (20, 1).
        QCOMPARE(lineOf(pieces[5]), QLineF(20, 1, 20, 3));
    }

    // Periodic splines as a CAD program keeps them, one knot per point and one more: the
    // same curve as the points repeated with knots running on.
    void periodicSplinesWrapRound()
    {
        const QVector<QPointF> points{{0, 0}, {10, 0}, {12, 8}, {4, 11}, {-3, 5}};
        const std::vector<double> weights{1, 2, 1, 0.5, 1};
        // Flags 7 mark the spline closed, periodic and rational; six knots from 0 to 2.5 serve
        // five points.
        QByteArray spline = pairs({{0, "SPLINE"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbSpline"}, {70, "7"},
                                   {71, "3"}, {72, "6"}, {73, "5"}, {74, "0"}});
        for (int k = 0; k <= 5; ++k)
            spline += pairs({{40, num(k * 0.5)}});
        for (double w : weights)
            spline += pairs({{41, num(w)}});
        for (const QPointF &p : points)
            spline += pairs({{10, num(p.x())}, {20, num(p.y())}, {30, "0"}});
        const auto pieces = read(drawing(spline));
        QVERIFY(!pieces.isEmpty());

        DxfFixtures::Curve curve;
        curve.kind = DxfFixtures::Curve::Spline;
        curve.degree = 3;
        // The same curve unwrapped: the five points followed by the first three again, 8 points,
        // with 12 knots from -1.5 to 4 in steps of 0.5, which is 8 + 3 + 1.
        for (int i = 0; i < 8; ++i) {
            curve.points.push_back(points[i % 5]);
            curve.weights.push_back(weights[size_t(i % 5)]);
        }
        for (int k = -3; k <= 8; ++k)
            curve.knots.push_back(k * 0.5);
        curve.prepare();
        const DxfFixtures::Deviation d = DxfFixtures::compare({curve}, pieces);
        QVERIFY2(d.within, qPrintable(QString::number(d.largest())));
        // Closed: it ends where it began.
        QVERIFY(std::hypot(curve.at(curve.from()).x() - curve.at(curve.to()).x(),
                           curve.at(curve.from()).y() - curve.at(curve.to()).y()) < 1e-9);
    }

    // Every copy a reference makes counts, even of an empty block; a block counts only
    // through its references; what cannot be drawn in a block is found once, not at each copy.
    void referencesCountWhatTheyMake_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<QString>("unread");
        // A grid of columns (70) by rows (71), spaced 1 apart (44, 45).
        const auto grid = [](const QByteArray &name, int columns, int rows) {
            return pairs({{0, "INSERT"}, {8, "0"}, {2, name}, {10, "0"}, {20, "0"}, {70, QByteArray::number(columns)},
                          {71, QByteArray::number(rows)}, {44, "1"}, {45, "1"}});
        };
        const QByteArray good = DxfTestFiles::line(0, 0, 1, 1);
        const int none = int(DxfReader::Error::None);
        const int tooManyCopies = int(DxfReader::Error::TooManyCopies);
        // 32767 × 32767, about 1.07e9 copies of a block with nothing in it.
        QTest::newRow("32767 x 32767 copies of an empty block")
            << drawing(grid("E", 32767, 32767), block("E", 0, 0, {})) << tooManyCopies << 0 << QString();
        QTest::newRow("two such references")
            << drawing(grid("E", 32767, 32767) + grid("E", 32767, 32767), block("E", 0, 0, {})) << tooManyCopies << 0
            << QString();
        QTest::newRow("within another block")
            << drawing(good + insert("B", 0, 0), block("E", 0, 0, {}) + block("B", 0, 0, grid("E", 32767, 32767)))
            << tooManyCopies << 0 << QString();
        // 400 × 250 = 100000 copies load; one reference more, 100001, does not.
        QTest::newRow("100000 copies of an empty block")
            << drawing(good + grid("E", 400, 250), block("E", 0, 0, {})) << none << 1 << QString();
        QTest::newRow("100001 copies") << drawing(good + grid("E", 400, 250) + insert("E", 0, 0), block("E", 0, 0, {}))
                                       << tooManyCopies << 0 << QString();

        QVector<QPointF> points;
        for (int i = 0; i < 2000; ++i)
            points << QPointF(i, i % 7);
        QByteArray nanSpline = spline(points, 25);
        // NaN for the last control point's x.
        nanSpline.replace("\n10\n1999\n", "\n10\nnan\n");
        // 316 × 316 = 99856 copies stay below the 100000 above, so the load goes through and every
        // copy is counted as unread.
        QTest::newRow("a spline that cannot be drawn, 316 x 316 times")
            << drawing(good + grid("S", 316, 316), block("S", 0, 0, nanSpline)) << none << 1
            << QStringLiteral("99856 × SPLINE (неверные числа)");

        QByteArray lines;
        // maxItems / 2 + 1 lines are within the limit when inserted once, and over it when
        // inserted three times.
        for (int i = 0; i < DxfReader::maxItems / 2 + 1; ++i)
            lines += DxfTestFiles::line(i, 0, i, 1);
        QTest::newRow("half the limit inserted once")
            << drawing(insert("L", 0, 0), block("L", 0, 0, lines)) << none << DxfReader::maxItems / 2 + 1 << QString();
        // Blocks that nothing refers to add nothing, however large.
        QTest::newRow("twice half the limit, never inserted")
            << drawing(good, block("L", 0, 0, lines) + block("M", 0, 0, lines)) << none << 1 << QString();
        QByteArray over;
        // maxItems + 1 lines.
        for (int i = 0; i <= DxfReader::maxItems; ++i)
            over += pairs({{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}});
        QTest::newRow("more than the limit in a block never inserted")
            << drawing(good, block("O", 0, 0, over + insert("L", 0, 0)) + block("L", 0, 0, lines)) << none << 1 << QString();
        QTest::newRow("more than the limit in a block inserted")
            << drawing(good + insert("O", 0, 0), block("O", 0, 0, over)) << int(DxfReader::Error::TooManyItems) << 0
            << QString();
        QTest::newRow("inserted three times") << drawing(insert("L", 0, 0) + insert("L", 0, 1) + insert("L", 0, 2),
                                                         block("L", 0, 0, lines))
                                              << int(DxfReader::Error::TooManyItems) << 0 << QString();
    }
    void referencesCountWhatTheyMake()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, error);
        QFETCH(int, pieces);
        QFETCH(QString, unread);
        const QString path = QDir::current().filePath(QStringLiteral("references.dxf"));
        QVERIFY(write(path, content));
        DxfReader reader(plot);
        QCOMPARE(reader.load(path, 1), error == int(DxfReader::Error::None));
        QCOMPARE(int(reader.error()), error);
        QCOMPARE(reader.pieceCount(), pieces);
        QCOMPARE(unreadOf(reader), unread);
    }

    // The status names a few kinds; the rest are counted, whatever their number.
    void manyKindsAreCountedNotNamed()
    {
        QByteArray kinds;
        for (int i = 0; i < 20; ++i)
            kinds += pairs({{0, "KIND" + QByteArray::number(i % 10)}, {8, "0"}});
        const QString path = QDir::current().filePath(QStringLiteral("kinds.dxf"));
        QVERIFY(write(path, drawing(DxfTestFiles::line(0, 0, 1, 1) + kinds)));
        DxfReader reader(plot);
        QVERIFY(reader.load(path, 1));
        // 20 records of ten kinds, two of each. Only maxNamedKinds kinds are named, the first
        // being KIND0 with its 2 records.
        QCOMPARE(reader.unread().size(), DxfReader::maxNamedKinds);
        QCOMPARE(reader.unread().first().kind, QStringLiteral("KIND0"));
        QCOMPARE(reader.unread().first().count, 2);
        // Whatever is not named goes into otherUnreadCount.
        QCOMPARE(reader.otherUnreadCount(), 4);
    }

    // A curve in range whose pieces would never end is named, once for all copies of its
    // block, and the rest loads.
    void curvesBeyondFlatteningAreNamed()
    {
        QVector<QPointF> points;
        // 100 points 1e6 apart in x, swinging between ±1e8, under a degree-25 spline.
        for (int i = 0; i < 100; ++i)
            points << QPointF(i * 1e6, i % 2 ? 1e8 : -1e8);
        const QByteArray grid = pairs({{0, "INSERT"}, {8, "0"}, {2, "S"}, {10, "0"}, {20, "0"}, {70, "10"},
                                       {71, "10"}, {44, "1"}, {45, "1"}});
        const QString path = QDir::current().filePath(QStringLiteral("wild.dxf"));
        QVERIFY(write(path, drawing(DxfTestFiles::line(0, 0, 1, 1) + spline(points, 25) + grid,
                                    block("S", 0, 0, spline(points, 25)))));
        DxfReader reader(plot);
        QVERIFY(reader.load(path, 1));
        QCOMPARE(reader.pieceCount(), 1);
        // One spline in the entities plus one in the block copied 10 × 10: 1 + 100 = 101.
        QCOMPARE(unreadOf(reader), QStringLiteral("101 × SPLINE (слишком сложная кривая)"));
    }

    // Knots far from zero, written out in full: the same curve as the knots less the first,
    // not the chords that the rounded knots made.
    void farKnotsKeepTheCurve()
    {
        const QVector<QPointF> points{{0, 0}, {10, 8}, {20, -6}, {30, 9}, {40, -3}, {50, 0}};
        const QList<int> offsets{0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
        QList<QByteArray> knots;
        // Each knot is 10^16 + k written out in full. Doubles near 10^16 hold only even integers,
        // so read as plain doubles the odd offsets would be rounded away.
        for (int k : offsets)
            knots << "1000000000000000" + QByteArray::number(k);
        const auto pieces = read(drawing(spline(points, 3, knots)));
        QVERIFY(pieces.size() > 3);

        DxfFixtures::Curve curve;
        curve.kind = DxfFixtures::Curve::Spline;
        curve.degree = 3;
        curve.points = std::vector<QPointF>(points.begin(), points.end());
        for (int k : offsets)
            curve.knots.push_back(k);
        curve.prepare();
        const DxfFixtures::Deviation d = DxfFixtures::compare({curve}, pieces);
        QVERIFY2(d.within, qPrintable(QString::number(d.largest())));
    }

    void referencesWithinTheLimits()
    {
        // As deep as allowed.
        auto pieces = read(nested(DxfReader::maxNesting, 1, line(0, 0, 1, 1)));
        QCOMPARE(pieces.size(), 1);
        // Rows and columns without spacing: one copy.
        QByteArray grid = pairs({{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "5"}, {20, "0"}, {70, "40"}, {71, "40"}});
        pieces = read(drawing(grid, block("B", 0, 0, line(0, 0, 1, 0))));
        QCOMPARE(pieces.size(), 1);
        QCOMPARE(lineOf(pieces[0]), QLineF(5, 0, 6, 0));
        // Invisible entities are not shown.
        pieces = read(drawing(line(0, 0, 1, 0) + pairs({{0, "LINE"}, {8, "0"}, {60, "1"}, {10, "0"}, {20, "5"}, {11, "1"}, {21, "5"}})));
        QCOMPARE(pieces.size(), 1);
    }
};

ARDENTIX_TEST_MAIN(TestDxfReader)
#include "tst_dxfreader.moc"
