#include "DrawingFit.h"
#include "DrawingGeometry.h"
#include "Plot.h"
#include "QCPItemArc.h"
#include "TestEnvironment.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

// A drawing that moves as a shape does: its origin goes along with it.
struct GeometryTarget : DrawingFit::Target
{
    DrawingGeometry drawing;
    QPointF origin;
    QVector<QPointF> points;
    int calls = 0;

    void moveBy(double dx, double dy) override
    {
        ++calls;
        drawing.moveBy(dx, dy);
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
        return drawing.totalDistance(points);
    }
};

// Land z = 0 from x = 0 to 4 mm, a 45-degree flank up to (5, 1), land z = 1 to x = 9, in
// 1 µm steps, all times k (one millimetre in the display unit).
QVector<QPointF> landFlankLand(double k)
{
    QVector<QPointF> points;
    for (int i = 0; i <= 9000; ++i) {
        const double x = i / 1000.0;
        points << QPointF(x, std::clamp(x - 4, 0.0, 1.0)) * k;
    }
    return points;
}

QVector<QPointF> outline(double k)
{
    return {QPointF(0, 0) * k, QPointF(4, 0) * k, QPointF(5, 1) * k, QPointF(9, 1) * k};
}

DrawingGeometry polyline(const QVector<QPointF> &vertices)
{
    DrawingGeometry g;
    for (int i = 0; i + 1 < vertices.size(); ++i)
        g.addLine(vertices[i], vertices[i + 1]);
    return g;
}

QPointF turned(QPointF p, QPointF origin, double angle)
{
    const QPointF r = p - origin;
    return origin + QPointF(r.x() * std::cos(angle) - r.y() * std::sin(angle),
                            r.x() * std::sin(angle) + r.y() * std::cos(angle));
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
        target.origin = QPointF(4.5, 0.5) * k;
        QVector<QPointF> off;
        for (const QPointF &p : outline(k))
            off << turned(p, target.origin, 2 * pi / 180) + QPointF(0.3, -0.2) * k;
        target.origin += QPointF(0.3, -0.2) * k;
        target.drawing = polyline(off);
        DrawingFit fit(target, k);
        fit.fitDrawing();
        if (passes)
            *passes = fit.passes();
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
        QTest::newRow("within the arc's angles") << QPointF(22, 1) << std::pow(std::sqrt(5.0) - 1, 2);
        QTest::newRow("behind the arc: its start") << QPointF(21, -1) << 1.0;
        QTest::newRow("left of the arc: its end") << QPointF(18.5, 1) << 2.25;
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
        arc->topLeft->setCoords(19, 1);
        arc->bottomRight->setCoords(21, -1);
        arc->startAngle = 0;
        arc->spanAngle = 1440;
        DrawingGeometry fromItems;
        fromItems.addItems({line, arc});
        QVERIFY(std::abs(fromItems.squaredDistance(point.x(), point.y()) - squared) < 1e-12);
    }

    void emptyDrawingIsFarAway()
    {
        DrawingGeometry empty;
        QCOMPARE(empty.squaredDistance(1, 2), DrawingGeometry::noDrawing);
        DrawingGeometry other;
        other.addLine(QPointF(0, 5), QPointF(1, 5));
        empty.add(other);
        QCOMPARE(empty.squaredDistance(0, 0), 25.0);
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
            const double error = std::hypot(placed[i].x() - expected[i].x(), placed[i].y() - expected[i].y()) / k;
            QVERIFY2(error < 0.010, qPrintable(QStringLiteral("vertex %1 is %2 mm off").arg(i).arg(error)));
        }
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

    void matchingDrawingStays()
    {
        GeometryTarget target;
        target.points = landFlankLand(1);
        target.drawing = polyline(outline(1));
        target.origin = QPointF(4.5, 0.5);
        DrawingFit fit(target, 1);
        fit.fitDrawing();
        QCOMPARE(fit.passes(), 1);
        QCOMPARE(target.drawing.vertices(), polyline(outline(1)).vertices());
    }

    void nonFiniteCostEndsTheSearch()
    {
        GeometryTarget target;
        target.points = landFlankLand(1);
        target.drawing.addLine(QPointF(1e200, 1e200), QPointF(-1e200, 1e200));
        target.origin = QPointF(0, 1e200);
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
            double cost() override { return value -= 1; }
        } target;
        DrawingFit fit(target, 1);
        fit.fitDrawing();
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
        fit.afterPass = [&] {
            callsAtStop = target.calls;
            return false;
        };
        fit.fitDrawing();
        QCOMPARE(fit.passes(), 1);
        QCOMPARE(target.calls, callsAtStop);
    }
};

ARDENTIX_TEST_MAIN(TestDrawingFit)
#include "tst_drawingfit.moc"
