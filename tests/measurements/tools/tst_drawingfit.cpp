/*
 * Checks two parts that work together. DrawingGeometry gives squared distances from points to its
 * lines and arcs through an index, and that index must answer exactly as a scan of every piece
 * does. DrawingFit shifts and turns a DrawingFit::Target until its cost stops falling. The targets
 * here hold a DrawingGeometry, profile points and an origin, and DrawingFit calls their moveBy,
 * rotateBy and cost. The tests then read where the drawing ended up and how many passes the search
 * took. Most fits start from the land-flank-land outline shifted by (0.3, -0.2) and turned 2
 * degrees, in three units k, and must bring it back.
 */
#include "DrawingFit.h"
#include "DrawingGeometry.h"
#include "Plot.h"
#include "QCPItemArc.h"
#include "TestEnvironment.h"

#include <QRandomGenerator>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double pi = 3.14159265358979323846;

// A drawing that moves as a shape does: its origin goes along with it.
struct GeometryTarget : DrawingFit::Target
{
    DrawingGeometry drawing;
    // The point that rotateBy turns the drawing about. It starts at the shape's centre and is
    // carried along by every moveBy.
    QPointF origin;
    QVector<QPointF> points;
    // Counts every call the fit makes, so a test can tell whether the target was touched after a
    // given moment.
    int calls = 0;

    void moveBy(double dx, double dy) override
    {
        ++calls;
        drawing.moveBy(dx, dy);
        // Without this the origin would stay behind, and a turn after a shift would swing the
        // drawing about a point off the shape.
        origin += QPointF(dx, dy);
    }
    void rotateBy(double angle) override
    {
        ++calls;
        drawing.rotateBy(angle, origin);
    }
    double cost() override
    {
        ++calls;
        // The summed distance from the profile points to the drawing, which the fit lowers; it is
        // smallest when the outline lies on the profile.
        return drawing.totalDistance(points);
    }
};

// Land z = 0 from x = 0 to 4 mm, a 45-degree flank up to (5, 1), land z = 1 to x = 9, in
// 1 µm steps, all times k (one millimetre in the display unit).
QVector<QPointF> landFlankLand(double k)
{
    QVector<QPointF> points;
    // Gives 9001 points; at i = 4500, x = 4.5 and z = clamp(0.5, 0, 1) = 0.5, the middle of the
    // flank.
    for (int i = 0; i <= 9000; ++i) {
        const double x = i / 1000.0;
        points << QPointF(x, std::clamp(x - 4, 0.0, 1.0)) * k;
    }
    return points;
}

QVector<QPointF> outline(double k)
{
    // The corners of the same profile, so a polyline through them passes through every point of
    // landFlankLand(k).
    return {QPointF(0, 0) * k, QPointF(4, 0) * k, QPointF(5, 1) * k, QPointF(9, 1) * k};
}

DrawingGeometry polyline(const QVector<QPointF> &vertices)
{
    DrawingGeometry g;
    // n vertices give n - 1 lines; fewer than two vertices give an empty drawing.
    for (int i = 0; i + 1 < vertices.size(); ++i)
        g.addLine(vertices[i], vertices[i + 1]);
    return g;
}

QPointF turned(QPointF p, QPointF origin, double angle)
{
    // Turns p counter-clockwise about origin by angle radians.
    const QPointF r = p - origin;
    return origin + QPointF(r.x() * std::cos(angle) - r.y() * std::sin(angle),
                            r.x() * std::sin(angle) + r.y() * std::cos(angle));
}

bool sameBits(double a, double b)
{
    // Compares the bytes of the doubles. Unlike ==, this matches a NaN against the same NaN and
    // tells 0 from -0.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A drawing of random pieces and the points to weigh against it, by kind of case.
struct RandomCase
{
    DrawingGeometry drawing;
    QVector<QPointF> points;
};

RandomCase randomCase(const QString &kind, quint32 seed)
{
    QRandomGenerator random(seed);
    const auto uniform = [&random](double from, double to) { return from + (to - from) * random.generateDouble(); };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    RandomCase c;
    // Scale and place of the drawing: a part in nanometres lies far from zero.
    const double k = kind == QLatin1String("nanometres far out") ? 1e6 : 1;
    const QPointF at = kind == QLatin1String("nanometres far out") ? QPointF(3e9, -2e9) : QPointF();
    const auto place = [&](double x, double y) { return at + QPointF(x, y) * k; };
    int lines = 0, arcs = 0;
    // Scattered lines get 3000 lines and hatching strokes 8000 lines. Every other kind (lines and
    // arcs, nanometres far out, huge and not finite, flattened curves) gets 800 lines and 800
    // arcs.
    if (kind == QLatin1String("scattered lines"))
        lines = 3000;
    else if (kind == QLatin1String("hatching strokes"))
        lines = 8000;
    else
        lines = arcs = 800;
    for (int i = 0; i < lines; ++i) {
        QPointF a, b;
        if (kind == QLatin1String("hatching strokes")) {
            // 200 strokes to a row, 0.05 apart, with rows 0.01 apart; each stroke rises 0.02, so
            // strokes of neighbouring rows overlap in height.
            a = place(i % 200 * 0.05, i / 200 * 0.01);
            b = a + QPointF(0.04, 0.02) * k;
        } else {
            a = place(uniform(-50, 50), uniform(-20, 20));
            // Mostly short, some long across the whole drawing, some mere points.
            const double length = i % 10 == 0 ? uniform(20, 100) : i % 17 == 0 ? 0 : uniform(0, 2);
            const double angle = uniform(0, 2 * pi);
            b = a + QPointF(std::cos(angle), std::sin(angle)) * length * k;
        }
        c.drawing.addLine(a, b);
    }
    for (int i = 0; i < arcs; ++i) {
        // Whole circles, spans over a turn, none, below none; radius none now and then; a
        // tenth of them about one centre.
        const QPointF centre = i % 10 == 0 ? place(5, 5) : place(uniform(-50, 50), uniform(-20, 20));
        // Radius 0 for every thirteenth arc; otherwise up to 30 for every seventh and up to 3 for
        // the rest, all times k.
        const double radius = (i % 13 == 0 ? 0 : uniform(0.01, i % 7 == 0 ? 30 : 3)) * k;
        // Chosen by i % 6: a whole turn, a random span, 7.5 radians (more than a turn), zero, a
        // negative span, or a span up to one radian. Start angles run from -10 to 10 radians, so
        // they go beyond a turn as well.
        const double spans[] = {2 * pi, uniform(0, 2 * pi), 7.5, 0, -0.5, uniform(0, 1)};
        c.drawing.addArc(centre, radius, uniform(-10, 10), spans[i % 6]);
    }
    // Curves flattened into arcs: short stretches of circles far larger than the drawing,
    // bent either way, chained along a wave.
    if (kind == QLatin1String("flattened curves")) {
        for (int i = 0; i < 800; ++i) {
            const QPointF on = place(-50 + i * 0.125, 10 * std::sin(i * 0.02));
            const double radius = uniform(1e3, 1e7);
            const double start = uniform(-pi, pi);
            // The centre is set back from on by the radius along the start direction, so each arc
            // starts at on. Its span of at most 0.125 / radius gives an arc at most 0.125 long,
            // the x step between neighbouring starts.
            c.drawing.addArc(on - QPointF(std::cos(start), std::sin(start)) * radius, radius, start,
                             uniform(0, 0.125 / radius));
        }
    }
    if (kind == QLatin1String("huge and not finite")) {
        // Pieces whose coordinates or radii are huge, infinite or NaN; the index must still answer
        // bit for bit as the scan does.
        c.drawing.addLine(QPointF(1e200, 1e200), QPointF(-1e200, 1e200));
        c.drawing.addLine(QPointF(0, 0), QPointF(inf, 3));
        c.drawing.addLine(QPointF(nan, 0), QPointF(1, 1));
        c.drawing.addArc(QPointF(1, 2), inf, 0, 1);
        c.drawing.addArc(QPointF(nan, 2), 1, 0, 1);
        c.drawing.addArc(QPointF(1e300, 1e300), 1e300, 0, 7);
    }
    // Taken after every piece is added, so points can be put on vertices of any piece.
    const QVector<QPointF> vertices = c.drawing.vertices();
    for (int i = 0; i < 2000; ++i) {
        switch (i % 4) {
        case 0: // among the pieces
            c.points << place(uniform(-55, 55), uniform(-25, 25));
            break;
        case 1: // on a vertex, or just off it
        {
            const QPointF v = vertices[int(random.bounded(vertices.size()))];
            // i % 8 == 1 puts the point exactly on the vertex; the other half of these, i % 8 ==
            // 5, is jittered by up to 1e-9 times k.
            c.points << v + (i % 8 == 1 ? QPointF() : QPointF(uniform(-1e-9, 1e-9), uniform(-1e-9, 1e-9)) * k);
            break;
        }
        case 2: // far outside
            c.points << place(uniform(-1e6, 1e6), uniform(-1e6, 1e6));
            break;
        default: // just outside the edges
            c.points << place(i % 3 == 0 ? -50.5 : 50.5, uniform(-30, 30));
        }
    }
    // Huge, infinite, NaN and origin points, weighed after the random ones.
    c.points << QPointF(1e300, -1e300) << QPointF(inf, 0) << QPointF(0, -inf) << QPointF(nan, 1) << QPointF();
    return c;
}

} // namespace

class TestDrawingFit : public QObject
{
    Q_OBJECT

    // The outline moved off by (0.3, -0.2) mm and turned by 2 degrees about its centre,
    // then fitted to its profile: the drawing's vertices.
    static QVector<QPointF> fitMovedOutline(double k, int *passes = nullptr)
    {
        GeometryTarget target;
        target.points = landFlankLand(k);
        // (4.5, 0.5) times k is the middle of the outline's box and of its flank, the point the
        // outline is turned about.
        target.origin = QPointF(4.5, 0.5) * k;
        QVector<QPointF> off;
        for (const QPointF &p : outline(k))
            off << turned(p, target.origin, 2 * pi / 180) + QPointF(0.3, -0.2) * k;
        // The origin takes the same shift, so the fit turns the drawing about the shape's own
        // centre.
        target.origin += QPointF(0.3, -0.2) * k;
        target.drawing = polyline(off);
        // k, the size of a millimetre in the display unit, goes to the fit as well.
        DrawingFit fit(target, k);
        fit.fitDrawing();
        if (passes)
            *passes = fit.passes();
        // The fitted drawing's vertices; polyline(outline(k)).vertices() is where they should
        // land.
        return target.drawing.vertices();
    }

private slots:
    void distancesToLinesAndArcs_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<double>("squared");
        // Line from (0, 0) to (10, 0); quarter arc of radius 1 about (20, 0), 0 to 90 degrees.
        QTest::newRow("above the line") << QPointF(3, 2) << 4.0;
        QTest::newRow("beyond its end") << QPointF(-3, 4) << 25.0;
        // (22, 1) is √5 from the centre at about 27 degrees, inside the arc's span, so the
        // distance is √5 less the radius 1.
        QTest::newRow("within the arc's angles") << QPointF(22, 1) << std::pow(std::sqrt(5.0) - 1, 2);
        // (21, -1) lies at -45 degrees, outside the span, so its nearest point is the arc's start
        // (21, 0), 1 away.
        QTest::newRow("behind the arc: its start") << QPointF(21, -1) << 1.0;
        // (18.5, 1) lies at about 146 degrees, past the arc's end, so its nearest point is the end
        // (20, 1): 1.5 squared, 2.25.
        QTest::newRow("left of the arc: its end") << QPointF(18.5, 1) << 2.25;
        // Every point of the arc is the radius away from the centre, while the line's end (10, 0)
        // is 10 away.
        QTest::newRow("at the centre") << QPointF(20, 0) << 1.0;
    }
    void distancesToLinesAndArcs()
    {
        QFETCH(QPointF, point);
        QFETCH(double, squared);
        DrawingGeometry direct;
        direct.addLine(QPointF(0, 0), QPointF(10, 0));
        direct.addArc(QPointF(20, 0), 1, 0, pi / 2);
        QVERIFY(std::abs(direct.squaredDistance(point.x(), point.y()) - squared) < 1e-12);

        // The same drawing as plot items: the arc with start 0 and span 1440.
        Plot plot;
        auto *line = new QCPItemLine(&plot);
        line->start->setCoords(0, 0);
        line->end->setCoords(10, 0);
        auto *arc = new QCPItemArc(&plot);
        // The box from (19, 1) to (21, -1) is the circle of radius 1 about (20, 0); the span 1440
        // is in sixteenths of a degree, so 90 degrees.
        arc->topLeft->setCoords(19, 1);
        arc->bottomRight->setCoords(21, -1);
        arc->startAngle = 0;
        arc->spanAngle = 1440;
        DrawingGeometry fromItems;
        fromItems.addItems({line, arc});
        // Built from plot items, the drawing must give the same distances as the one built
        // directly.
        QVERIFY(std::abs(fromItems.squaredDistance(point.x(), point.y()) - squared) < 1e-12);
    }

    void emptyDrawingIsFarAway()
    {
        DrawingGeometry empty;
        // An empty drawing answers noDrawing for single points and for batches alike.
        QCOMPARE(empty.squaredDistance(1, 2), DrawingGeometry::noDrawing);
        QCOMPARE(empty.squaredDistances({1, 3}, {2, 4}), QVector<double>(2, DrawingGeometry::noDrawing));
        DrawingGeometry other;
        other.addLine(QPointF(0, 5), QPointF(1, 5));
        empty.add(other);
        // After add, the line at y = 5 from x = 0 to 1 is 5 from the origin: 25.
        QCOMPARE(empty.squaredDistance(0, 0), 25.0);
    }

    // The index answers what weighing every piece answers, bit for bit.
    void indexAnswersAsTheScan_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("scattered lines") << QStringLiteral("scattered lines") << 1u;
        QTest::newRow("hatching strokes") << QStringLiteral("hatching strokes") << 2u;
        QTest::newRow("lines and arcs") << QStringLiteral("lines and arcs") << 3u;
        QTest::newRow("lines and arcs, another draw") << QStringLiteral("lines and arcs") << 4u;
        QTest::newRow("nanometres far out") << QStringLiteral("nanometres far out") << 5u;
        QTest::newRow("huge and not finite") << QStringLiteral("huge and not finite") << 6u;
        QTest::newRow("flattened curves") << QStringLiteral("flattened curves") << 7u;
    }
    void indexAnswersAsTheScan()
    {
        QFETCH(QString, kind);
        QFETCH(quint32, seed);
        const RandomCase c = randomCase(kind, seed);
        // Alone, started from the nearest piece of the point before, and all in one batch.
        QVector<double> xs, ys, scanned;
        int hint = -1;
        for (const QPointF &p : c.points) {
            const double indexed = c.drawing.squaredDistance(p.x(), p.y());
            scanned << c.drawing.scannedSquaredDistance(p.x(), p.y());
            // Indexed and scanned answers must match bit for bit; the 17 digits in the message
            // show any difference.
            QVERIFY2(sameBits(indexed, scanned.last()),
                     qPrintable(QStringLiteral("(%1, %2): %3 against %4")
                                    .arg(p.x(), 0, 'g', 17).arg(p.y(), 0, 'g', 17)
                                    .arg(indexed, 0, 'g', 17).arg(scanned.last(), 0, 'g', 17)));
            QVERIFY(sameBits(c.drawing.squaredDistance(p.x(), p.y(), &hint), scanned.last()));
            xs << p.x();
            ys << p.y();
        }
        const QVector<double> batch = c.drawing.squaredDistances(xs, ys);
        // The batch gives one answer per point, in the order of the points.
        QCOMPARE(batch.size(), scanned.size());
        for (int i = 0; i < batch.size(); ++i)
            QVERIFY2(sameBits(batch[i], scanned[i]), qPrintable(QString::number(i)));
        // A copy shares the index; a moved copy answers for its new place.
        DrawingGeometry moved = c.drawing;
        // The moved copy is asked at the first point moved by the same (0.25, -0.5).
        moved.moveBy(0.25, -0.5);
        const QPointF p = c.points.first();
        QVERIFY(sameBits(moved.squaredDistance(p.x() + 0.25, p.y() - 0.5),
                         moved.scannedSquaredDistance(p.x() + 0.25, p.y() - 0.5)));
        // The original is asked again after its copy moved; its answers must not follow the copy.
        QVERIFY(sameBits(c.drawing.squaredDistance(p.x(), p.y()), c.drawing.scannedSquaredDistance(p.x(), p.y())));
    }

    void fitBringsAMovedDrawingHome_data()
    {
        QTest::addColumn<double>("k");
        QTest::newRow("mm") << 1.0;
        QTest::newRow("µm") << 1000.0;
        QTest::newRow("nm") << 1e6;
    }
    void fitBringsAMovedDrawingHome()
    {
        QFETCH(double, k);
        int passes = 0;
        const QVector<QPointF> placed = fitMovedOutline(k, &passes);
        const QVector<QPointF> expected = polyline(outline(k)).vertices();
        QCOMPARE(placed.size(), expected.size());
        for (int i = 0; i < placed.size(); ++i) {
            // Dividing by k gives the error in mm; 0.010 mm is 10 µm.
            const double error = std::hypot(placed[i].x() - expected[i].x(), placed[i].y() - expected[i].y()) / k;
            QVERIFY2(error < 0.010, qPrintable(QStringLiteral("vertex %1 is %2 mm off").arg(i).arg(error)));
        }
        // Fewer passes than the cap means the search settled rather than being cut off by
        // maxPasses.
        QVERIFY(passes < DrawingFit::maxPasses);
    }

    void fitLandsAtTheSamePlaceInEveryUnit()
    {
        const QVector<QPointF> mm = fitMovedOutline(1);
        for (double k : {1000.0, 1e6}) {
            const QVector<QPointF> other = fitMovedOutline(k);
            for (int i = 0; i < mm.size(); ++i)
                QVERIFY(std::hypot(other[i].x() / k - mm[i].x(), other[i].y() / k - mm[i].y()) < 1e-9);
        }
    }

    // Taking the points back by the drawing's move lands where moving the drawing does,
    // pass for pass, with another drawing fixed beside it.
    void movingThePointsLandsWhereMovingTheDrawingDoes_data()
    {
        QTest::addColumn<double>("k");
        QTest::addColumn<bool>("withFixed");
        QTest::newRow("mm") << 1.0 << false;
        QTest::newRow("µm, a fixed drawing beside") << 1000.0 << true;
        QTest::newRow("nm") << 1e6 << false;
    }
    void movingThePointsLandsWhereMovingTheDrawingDoes()
    {
        QFETCH(double, k);
        QFETCH(bool, withFixed);
        const QPointF origin = QPointF(4.5, 0.5) * k;
        QVector<QPointF> off;
        for (const QPointF &p : outline(k))
            off << turned(p, origin, 2 * pi / 180) + QPointF(0.3, -0.2) * k;
        DrawingGeometry fixed;
        if (withFixed)
            fixed.addLine(QPointF(6, 1.5) * k, QPointF(9, 1.5) * k);

        GeometryTarget moving;
        moving.points = landFlankLand(k);
        moving.origin = origin + QPointF(0.3, -0.2) * k;
        moving.drawing = polyline(off);
        moving.drawing.add(fixed);
        // The fixed line must stay: only the drawing's own pieces move.
        struct Split : DrawingFit::Target
        {
            // The profile points and the origin come from moving; Split turns about that origin
            // and carries it along, as GeometryTarget does.
            GeometryTarget *whole;
            DrawingGeometry fixed;
            DrawingGeometry drawing;
            void moveBy(double dx, double dy) override
            {
                drawing.moveBy(dx, dy);
                whole->origin += QPointF(dx, dy);
            }
            void rotateBy(double angle) override { drawing.rotateBy(angle, whole->origin); }
            double cost() override
            {
                // Every cost weighs the moving drawing together with the fixed one. Points near
                // the fixed line therefore count, yet the line itself never moves.
                DrawingGeometry all = drawing;
                all.add(fixed);
                return all.totalDistance(whole->points);
            }
        } split;
        split.whole = &moving;
        split.fixed = fixed;
        split.drawing = polyline(off);
        DrawingFit byDrawing(split, k);
        byDrawing.fitDrawing();

        // The points shared with the other search's: weighed on several threads, they stay
        // shared.
        PlacedDrawing placed(polyline(off), origin + QPointF(0.3, -0.2) * k, 0.25, fixed, moving.points);
        DrawingFit byPoints(placed, k);
        byPoints.fitDrawing();

        // Both searches must take the same number of passes.
        QCOMPARE(byPoints.passes(), byDrawing.passes());
        QVERIFY(std::hypot(placed.origin().x() - moving.origin.x(), placed.origin().y() - moving.origin.y()) < 1e-9 * k);
        // The drawing as the points saw it: moved with the origin and turned about it.
        DrawingGeometry landed = polyline(off);
        // The shift applied is how far the origin moved from where it started, origin + (0.3,
        // -0.2) k.
        landed.moveBy(placed.origin().x() - (origin.x() + 0.3 * k), placed.origin().y() - (origin.y() - 0.2 * k));
        landed.rotateBy(placed.angle() - 0.25, placed.origin());
        const QVector<QPointF> a = landed.vertices();
        const QVector<QPointF> b = split.drawing.vertices();
        for (int i = 0; i < a.size(); ++i)
            QVERIFY2(std::hypot(a[i].x() - b[i].x(), a[i].y() - b[i].y()) < 1e-9 * k, qPrintable(QString::number(i)));
        // Costs must agree to 1e-9, taken relative to the cost when it exceeds 1.
        QVERIFY(std::abs(placed.cost() - split.cost()) <= 1e-9 * std::max(1.0, split.cost()));
    }

    void stopRequestMakesTheCostUnknown()
    {
        PlacedDrawing placed(polyline(outline(1)), QPointF(4.5, 0.5), 0, DrawingGeometry(), landFlankLand(1));
        QVERIFY(std::isfinite(placed.cost()));
        // Once a stop is asked for, cost answers NaN.
        placed.stopRequested = [] { return true; };
        QVERIFY(std::isnan(placed.cost()));
        DrawingFit fit(placed, 1);
        fit.fitDrawing();
        // The NaN cost ends the fit in its first pass.
        QCOMPARE(fit.passes(), 1);
    }

    void matchingDrawingStays()
    {
        GeometryTarget target;
        target.points = landFlankLand(1);
        target.drawing = polyline(outline(1));
        target.origin = QPointF(4.5, 0.5);
        DrawingFit fit(target, 1);
        fit.fitDrawing();
        // A drawing already on the profile is left alone: one pass, and the vertices compare
        // equal.
        QCOMPARE(fit.passes(), 1);
        QCOMPARE(target.drawing.vertices(), polyline(outline(1)).vertices());
    }

    void nonFiniteCostEndsTheSearch()
    {
        GeometryTarget target;
        target.points = landFlankLand(1);
        target.drawing.addLine(QPointF(1e200, 1e200), QPointF(-1e200, 1e200));
        target.origin = QPointF(0, 1e200);
        // The line lies 1e200 away; the test first makes sure the cost is not finite.
        QVERIFY(!std::isfinite(target.cost()));
        DrawingFit fit(target, 1);
        fit.fitDrawing();
        QCOMPARE(fit.passes(), 1);
    }

    void searchesAreBounded()
    {
        // A cost that falls at every look: no step ever settles.
        struct Falling : DrawingFit::Target
        {
            double value = 0;
            qint64 moves = 0;
            void moveBy(double, double) override { ++moves; }
            void rotateBy(double) override { ++moves; }
            // Each call lowers the value by 1, so every trial looks better than the one before.
            double cost() override { return value -= 1; }
        } target;
        DrawingFit fit(target, 1);
        fit.fitDrawing();
        // The search never settles, so it runs to the cap on passes.
        QCOMPARE(fit.passes(), DrawingFit::maxPasses);
        // Three searches per pass, each of at most its moves, four calls per trial.
        QVERIFY(target.moves <= qint64(DrawingFit::maxPasses) * 3 * DrawingFit::maxMovesPerSearch * 4);
    }

    void stopRequestEndsTheSearchWithoutTouchingTheTarget()
    {
        GeometryTarget target;
        target.points = landFlankLand(1);
        target.drawing = polyline(outline(1));
        target.drawing.moveBy(0.5, 0.5);
        target.origin = QPointF(5, 1);
        DrawingFit fit(target, 1);
        int callsAtStop = -1;
        // Records the calls made by the end of the first pass, and asks the fit to stop by
        // returning false.
        fit.afterPass = [&] {
            callsAtStop = target.calls;
            return false;
        };
        fit.fitDrawing();
        QCOMPARE(fit.passes(), 1);
        // No call may reach the target after afterPass says stop.
        QCOMPARE(target.calls, callsAtStop);
    }
};

ARDENTIX_TEST_MAIN(TestDrawingFit)
#include "tst_drawingfit.moc"
