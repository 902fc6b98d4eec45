/*
 * Drives the construction tools through ContourPlotFixture the way a user would: it chooses a
 * tool, then clicks, moves and drags at the pixels of contour samples, and reads the finished
 * measurement back from the manager. The checks cover the line coefficients, the line's point and
 * direction, whether the drawn items are visible, and the snap points that appear where two lines
 * cross. Every test builds its own fixture, so the manager's list starts empty and value(0) is the
 * first tool placed.
 */
#include "AdaptiveCurve.h"
#include "ConstructionElements.h"
#include "ContourPlotFixture.h"
#include "MeasurementIntersections.h"
#include "ReperPoint.h"
#include "TestEnvironment.h"

#include <cmath>

namespace {

// True when the Euclidean distance between the two points is below eps. Used where results come
// from floating arithmetic and an exact QCOMPARE could fail.
bool near(const QPointF &a, const QPointF &b, double eps = 1e-9)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y()) < eps;
}

} // namespace

class TestConstructionElements : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a tool code, the expected second coefficient, and the expected line point and
    // direction after one click on the sample (3.2, 0.75).
    void oneClickLines_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("b");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QPointF>("direction");
        QTest::newRow("horizontal") << 25 << 0.75 << QPointF(0, 0.75) << QPointF(1, 0);
        QTest::newRow("vertical") << 26 << 3.2 << QPointF(3.2, 0) << QPointF(0, 1);
    }
    void oneClickLines()
    {
        QFETCH(int, code);
        QFETCH(double, b);
        QFETCH(QPointF, point);
        QFETCH(QPointF, direction);
        ContourPlotFixture f;
        AdaptiveCurve *c = f.addContour({0, 3.2, 6}, {0, 0.75, 0});
        // The int column is cast back to E_MEASUREMENTS, so one test body serves both rows.
        f.choose(E_MEASUREMENTS(code));
        // The right button does nothing.
        f.click(f.pointPixel(c, 1), Qt::RightButton);
        QVERIFY(!f.current());
        f.click(f.pointPixel(c, 1));
        // One left click finishes these tools, so value(0) is that single measurement.
        auto *line = qobject_cast<ClickDistanceMeasurement *>(f.manager->measurements().value(0));
        QVERIFY(line && line->isFinished());
        QCOMPARE(line->coefficients, (QVector<double>{0, b}));
        QCOMPARE(line->linePoint(), point);
        QCOMPARE(line->lineDirection(), direction);
        QVERIFY(line->lineItem()->visible());
        // Column 1 of the table row that holds this line stays empty.
        QCOMPARE(f.rows.value(line->id())->text(1), QString());
    }

    void lineThroughTwoPointsAndItsEquidistant()
    {
        ContourPlotFixture f;
        // Clicks at (1, 1) and (3, 5) give slope (5 − 1)/(3 − 1) = 2 and intercept 1 − 2·1 = −1.
        // So the coefficients are [2, −1], the line meets x = 0 at (0, −1) and it runs along (1,
        // 2).
        AdaptiveCurve *c = f.addContour({1, 2, 3}, {1, 2, 5});
        f.choose(E_MEASUREMENTS::CLICK_DOUBLE_LINE);
        f.click(f.pointPixel(c, 0));
        QVERIFY(!f.current()->isFinished());
        f.move(f.pointPixel(c, 1));
        f.move(f.pointPixel(c, 2));
        // The line follows the marker between the clicks.
        auto *line = qobject_cast<ClickDoubleLine *>(f.current());
        QVERIFY(line->lineItem()->visible());
        f.click(f.pointPixel(c, 2));
        QVERIFY(line->isFinished());
        QVERIFY(qAbs(line->coefficients[0] - 2) < 1e-12 && qAbs(line->coefficients[1] + 1) < 1e-12);
        QVERIFY(near(line->linePoint(), QPointF(0, -1)));
        QVERIFY(near(line->lineDirection(), QPointF(1, 2)));

        // The equidistant at 0.5 keeps slope 2 and moves the intercept from −1 to −0.5.
        f.manager->addEquidistant(line->id(), E_MEASUREMENTS::CLICK_DOUBLE_LINE, 0.5);
        auto *copy = qobject_cast<ClickDoubleLine *>(f.manager->measurements().value(1));
        QVERIFY(copy && copy->isFinished());
        QVERIFY(qAbs(copy->coefficients[0] - 2) < 1e-9 && qAbs(copy->coefficients[1] + 0.5) < 1e-9);
        // Parallel: the two lines give no snap point.
        QVERIFY(copy->reperPoints().isEmpty());
    }

    void middlePointBetweenTwoClicks()
    {
        ContourPlotFixture f;
        // The clicks land on (0, 0) and (2, 4), so the snap point is their midpoint (1, 2), not
        // the trace sample (1, 3) between them.
        AdaptiveCurve *c = f.addContour({0, 1, 2}, {0, 3, 4});
        f.choose(E_MEASUREMENTS::MIDDLE_POINT);
        f.click(f.pointPixel(c, 0));
        QCOMPARE(f.lastStatus(), QStringLiteral("Укажите вторую точку"));
        f.click(f.pointPixel(c, 2));
        Measurement *m = f.manager->measurements().value(0);
        QVERIFY(m->isFinished());
        QCOMPARE(m->reperPoints()[0]->position(), QPointF(1, 2));
        QVERIFY(m->reperPoints()[0]->isVisible());
    }

    void horizontalAndVerticalLinesCrossInOneSnapPoint()
    {
        ContourPlotFixture f;
        // The horizontal line goes through (3.2, 0.75) and the vertical one through (6, 0.2), so
        // they cross at (6, 0.75). That snap point belongs to the measurement placed second.
        AdaptiveCurve *c = f.addContour({0, 3.2, 6}, {0, 0.75, 0.2});
        f.choose(E_MEASUREMENTS::CLICK_HORIZONTAL_LINE);
        f.click(f.pointPixel(c, 1));
        f.choose(E_MEASUREMENTS::CLICK_VERTICAL_LINE);
        f.click(f.pointPixel(c, 2));
        Measurement *vertical = f.manager->measurements().value(1);
        QCOMPARE(vertical->reperPoints().size(), 1);
        QCOMPARE(vertical->reperPoints()[0]->position(), QPointF(6, 0.75));
    }

    // Two clicks at one x give no line: nothing drawn, nothing to intersect.
    void twoPointsOfOneXMakeNoLine()
    {
        ContourPlotFixture f;
        // Samples 1 and 2 share x = 2, so no slope can be formed from them.
        AdaptiveCurve *c = f.addContour({0, 2, 2, 4}, {0, 0, 1, 1});
        f.choose(E_MEASUREMENTS::CLICK_DOUBLE_LINE);
        f.click(f.pointPixel(c, 1));
        f.click(f.pointPixel(c, 2));
        auto *line = qobject_cast<ClickDoubleLine *>(f.manager->measurements().value(0));
        QVERIFY(line->isFinished());
        QVERIFY(!line->lineItem()->visible());
        QPointF p, v;
        // measurementLine fails for this line, so the horizontal line placed next at (4, 1) has
        // nothing to cross.
        QVERIFY(!measurementLine(line, &p, &v));
        f.choose(E_MEASUREMENTS::CLICK_HORIZONTAL_LINE);
        f.click(f.pointPixel(c, 3));
        QVERIFY(f.manager->measurements().value(1)->reperPoints().isEmpty());
    }

    void perpendicularToASlopedStretch()
    {
        ContourPlotFixture f;
        QVector<double> x, z;
        // Makes 41 samples on z = x from 0 to 4 in steps of 0.1. The drag runs from sample 20 (x =
        // 2) to sample 28 (x = 2.8).
        for (int i = 0; i <= 40; ++i) {
            x << i * 0.1;
            z << i * 0.1;
        }
        AdaptiveCurve *c = f.addContour(x, z);
        f.choose(E_MEASUREMENTS::CLICK_PERPENDICULAR_LINE);
        f.drag(f.pointPixel(c, 20), f.pointPixel(c, 28));
        auto *line = qobject_cast<ClickPerpendicularLine *>(f.manager->measurements().value(0));
        QVERIFY(line->isFinished());
        const QPointF d = line->lineDirection();
        // The direction must be perpendicular to the slope-1 trace; either sign is accepted.
        QVERIFY(near(d, QPointF(-M_SQRT1_2, M_SQRT1_2), 1e-6) || near(d, QPointF(M_SQRT1_2, -M_SQRT1_2), 1e-6));
        const Segment s = line->segments().first();
        // s.end is exclusive, so end − 1 is the last sample. The test requires the midpoint of the
        // stretch's first and last samples to sit at x = 2, with the line passing through the
        // trace there.
        const double xm = (f.dataPoint(c, int(s.begin)).x() + f.dataPoint(c, int(s.end) - 1).x()) / 2;
        QVERIFY(qAbs(xm - 2.0) < 1e-9);
        QVERIFY(near(line->linePoint(), QPointF(xm, xm), 1e-6));
    }

    // With no curve under the marker the line and point tools keep waiting.
    void clickWithoutAMarkedPointWaits_data()
    {
        QTest::addColumn<int>("code");
        for (int code : {25, 26, 27, 28, 29})
            QTest::newRow(QByteArray::number(code)) << code;
    }
    void clickWithoutAMarkedPointWaits()
    {
        QFETCH(int, code);
        ContourPlotFixture f;
        // No contour is added; only the plot range is set, so that (5, 5) maps to a pixel.
        f.setRangeMm(0, 10, 0, 10);
        f.choose(E_MEASUREMENTS(code));
        f.click(f.pixel(QPointF(5, 5)));
        QVERIFY(f.current());
        QVERIFY(!f.current()->isFinished());
        for (ReperPoint *pt : f.current()->reperPoints())
            QVERIFY(!pt->isVisible());
    }
};

ARDENTIX_TEST_MAIN(TestConstructionElements)
#include "tst_constructionelements.moc"
