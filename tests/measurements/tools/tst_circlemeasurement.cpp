/*
 * Tests the circle and radius measurement tools by driving them the way a user would. Helpers
 * build synthetic profiles: arcs, a V-groove, a trapezoid thread and a bump on a flat. Each test
 * adds a profile as a contour to a ContourPlotFixture, picks a tool by its code and feeds it
 * drags, clicks or single mouse moves. It then checks the manager's measurements, the status line,
 * the log and the reper points. A tool that opens a modal input dialog gets its answer from a
 * zero-delay timer, which has to be queued before the call that opens the dialog.
 */
#include "AdaptiveCurve.h"
#include "AverageDiameter.h"
#include "CircumfAGSpecified.h"
#include "ContourPlotFixture.h"
#include "CurvatureMeasurement.h"
#include "FixedRadiusSearch.h"
#include "MeasurementsManager.h"
#include "ReperPointController.h"
#include "MeasurementDoubles.h"
#include "ReperPoint.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "ThreadCpuClock.h"

#include <QApplication>
#include <QInputDialog>
#include <QTimer>

#include <cmath>

namespace {

// Points of a circle about (cx, cy) from angle a0 to a1 (degrees), in n points.
void arc(double cx, double cy, double r, double a0, double a1, int n, QVector<double> *x,
         QVector<double> *z)
{
    // The start angle is reached at i = 0 and the end angle at i = n - 1, so n must be at least 2.
    // Example: arc(0, 0, 5, 200, 340, 281) steps by 0.5 degrees, so point 20 lies at 210 degrees
    // and point 260 at 330 degrees.
    for (int i = 0; i < n; ++i) {
        const double a = (a0 + (a1 - a0) * i / (n - 1)) * M_PI / 180;
        x->append(cx + r * std::cos(a));
        z->append(cy + r * std::sin(a));
    }
}

// A V-groove z = |x| over [-2, 2], 1 µm steps.
void vGroove(QVector<double> *x, QVector<double> *z)
{
    // There are 4001 samples, and i = 2000 is the apex at x = 0.
    for (int i = 0; i <= 4000; ++i) {
        const double xi = -2 + i * 0.001;
        x->append(xi);
        z->append(std::abs(xi));
    }
}

// Answers the radius dialog of the manager with a value.
void answerRadiusDialog(double radius)
{
    // A zero-delay timer fires only once the event loop turns, and the modal dialog's own loop is
    // where that happens. The call must therefore come before the action that opens the dialog. If
    // no QInputDialog is modal by then, nothing is answered.
    QTimer::singleShot(0, [radius] {
        if (auto *d = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
            d->setDoubleValue(radius);
            d->accept();
        }
    });
}

// Asymmetric trapezoid thread, pitch 1, depth 0.5: root 0.3 at 0, rising flank 0.2, crest
// 0.1 at 0.5, falling flank 0.4; starts in the middle of a root. 1 µm steps, 8 pitches.
void trapezoidThread(QVector<double> *x, QVector<double> *z)
{
    // Adding 0.15 puts x = 0 in the middle of the root [0, 0.3). Example: x = 0.2 gives t = 0.35
    // on the rising flank, so z = 0.05 / 0.2 * 0.5 = 0.125.
    for (int i = 0; i <= 8000; ++i) {
        const double xi = i * 0.001;
        double t = std::fmod(xi + 0.15, 1.0);
        double zi = 0;
        if (t < 0.3)
            zi = 0;
        else if (t < 0.5)
            zi = (t - 0.3) / 0.2 * 0.5;
        else if (t < 0.6)
            zi = 0.5;
        else
            zi = (1.0 - t) / 0.4 * 0.5;
        x->append(xi);
        z->append(zi);
    }
}

// Flat at z = 0 on [0, 2] and [4, 6] with an arc rising to 0.618 between them, 10 µm steps.
void bumpOnAFlat(QVector<double> *x, QVector<double> *z)
{
    // Within one unit of x = 3 the profile follows a circle of radius sqrt(1.25) centred at (3,
    // -0.5). At d = 0 this gives z = 1.118 - 0.5 = 0.618, and at |d| = 1 it gives sqrt(0.25) - 0.5
    // = 0, so the arc meets the flats without a step.
    for (int i = 0; i <= 600; ++i) {
        const double xi = i * 0.01;
        const double d = xi - 3;
        x->append(xi);
        z->append(std::abs(d) < 1 ? -0.5 + std::sqrt(1.25 - d * d) : 0.0);
    }
}

// Checks both the text and the number. The case-insensitive search catches "nan", "NaN", "inf" and
// "Inf".
bool hasFiniteTexts(Measurement *m)
{
    const QString t = m->valueText();
    return !t.contains(QStringLiteral("nan"), Qt::CaseInsensitive)
        && !t.contains(QStringLiteral("inf"), Qt::CaseInsensitive) && qIsFinite(m->value());
}

} // namespace

// Each slot builds its own fixture, so no measurements carry over between tests.
class TestCircleMeasurement : public QObject
{
    Q_OBJECT

private slots:
    // The drag runs from 210 to 330 degrees on a radius-5 arc. The tool then asks for the label
    // position, and the click places the label and finishes the tool.
    void radiusOfAnArcWithLabel()
    {
        ContourPlotFixture f;
        QVector<double> x, z;
        arc(0, 0, 5, 200, 340, 281, &x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        f.setRangeMm(-7, 7, -7, 2);
        f.choose(E_MEASUREMENTS::REGULAR_RADIUS);
        f.drag(f.pointPixel(c, 20), f.pointPixel(c, 260));
        QCOMPARE(f.lastStatus(), QStringLiteral("Расположите значение"));
        const QPointF labelAt(3, 1);
        f.click(f.pixel(labelAt));
        auto *tool = qobject_cast<CurvatureMeasurement *>(f.manager->measurements().value(0));
        QVERIFY(tool && tool->isFinished());
        QCOMPARE(f.lastStatus(), QStringLiteral("Радиус: 5.0000мм"));
        QVERIFY(qAbs(tool->value() - 5) < 1e-9);
        // The radius line ends on the circle where it is nearest the label.
        const QPointF l = tool->labelPosition();
        // Scaling the label point to length 5 gives the nearest point on the circle about the
        // origin. For the label at (3, 1), with hypot 3.162, that is (4.74, 1.58).
        const QPointF nearest = l * (5 / std::hypot(l.x(), l.y()));
        const QPointF end = tool->radiusLine()->end->coords();
        QVERIFY2(std::hypot(end.x() - nearest.x(), end.y() - nearest.y()) < 1e-5,
                 qPrintable(QString("%1 %2").arg(end.x()).arg(end.y())));
        QVERIFY(f.logHas(QStringLiteral("Result - Радиус: 5.0000мм")));
    }

    // This arc has 141 points, one per degree. Points 5 to 20 span 205 to 220 degrees and points
    // 120 to 135 span 320 to 335 degrees, so two short separated arcs of one radius-2 circle are
    // selected before the click places the value.
    void twoShortArcsOfOneCircle()
    {
        ContourPlotFixture f;
        QVector<double> x, z;
        arc(0, 0, 2, 200, 340, 141, &x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        f.setRangeMm(-3, 3, -3, 1);
        f.choose(E_MEASUREMENTS::ARCS_RADIUS);
        f.drag(f.pointPixel(c, 5), f.pointPixel(c, 20));
        QCOMPARE(f.lastStatus(), QStringLiteral("Выделите две арки"));
        f.drag(f.pointPixel(c, 120), f.pointPixel(c, 135));
        f.click(f.pixel(QPointF(0, 0.5)));
        Measurement *tool = f.manager->measurements().value(0);
        QVERIFY(tool && tool->isFinished());
        QVERIFY(qAbs(tool->value() - 2) < 1e-9);
        QCOMPARE(tool->valueText(), QStringLiteral("2.0000мм"));
    }

    // A fitted construction circle finishes with its ranges and snaps to a line it crosses.
    void circleAndLineGiveSnapPoints()
    {
        // Starts from the standard factory and replaces the horizontal-line tool with a
        // LineDouble.
        MeasurementFactory factory = MeasurementFactory::standard();
        factory.add(E_MEASUREMENTS::CLICK_HORIZONTAL_LINE,
                    [](const ToolArguments &a) { return new LineDouble(a.plot); });
        ContourPlotFixture f(0, factory);
        QVector<double> x, z, lx, lz;
        arc(0, 0, 5, 200, 340, 281, &x, &z);
        // The line z = 3 crosses the radius-5 circle where x*x = 25 - 9, at x = ±4.
        for (int i = 0; i <= 120; ++i) {
            lx << -6 + 0.1 * i;
            lz << 3;
        }
        AdaptiveCurve *c = f.addContour(x, z);
        AdaptiveCurve *line = f.addContour(lx, lz);
        f.setRangeMm(-7, 7, -7, 5);
        f.choose(E_MEASUREMENTS::CLICK_HORIZONTAL_LINE);
        // Point 60 of the line is (0, 3).
        f.click(f.pointPixel(line, 60));
        f.choose(E_MEASUREMENTS::CIRCUMF_AG);
        f.drag(f.pointPixel(c, 20), f.pointPixel(c, 260));
        QCOMPARE(f.lastStatus(), QStringLiteral("Окружность"));
        // Index 1, because the line is measurement 0.
        auto *circle = qobject_cast<CurvatureMeasurement *>(f.manager->measurements().value(1));
        QVERIFY(circle && circle->isFinished());
        QVERIFY(!circle->placesLabel());
        QVERIFY(qAbs(circle->circleRadius() - 5) < 1e-9);
        // A construction circle writes no result to the log.
        QVERIFY(!f.logHas(QStringLiteral("Result - ")));
        // Gathers the reper points of every measurement, so a crossing counts whichever tool owns
        // it.
        QVector<QPointF> snaps;
        for (Measurement *m : f.manager->measurements())
            for (ReperPoint *p : m->reperPoints())
                snaps << p->position();
        for (const QPointF &want : {QPointF(4, 3), QPointF(-4, 3)}) {
            bool found = false;
            for (const QPointF &p : qAsConst(snaps))
                found = found || std::hypot(p.x() - want.x(), p.y() - want.y()) < 1e-6;
            QVERIFY2(found, qPrintable(QString("no snap point at %1, 3").arg(want.x())));
        }
    }

    // A circle tool whose last range gives no circle ends without a value; the circle an
    // earlier mouse move placed must not stay drawn, nor offer its centre or its crossings
    // with a line as snap points, whether the line was drawn before or after it.
    void circleNotPlacedLeavesNothing_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("radius 3 in an integer V-groove") << int(E_MEASUREMENTS::CIRCUMF_AG_SPECIFIED);
        QTest::newRow("dragged over an arc, released on a flat") << int(E_MEASUREMENTS::CIRCUMF_AG);
    }
    void circleNotPlacedLeavesNothing()
    {
        QFETCH(int, code);
        ContourPlotFixture f;
        QVector<double> x, z;
        int linePoint = 0;
        // The integer V-groove has 21 points at x = -10 to 10, and point 16 is (6, 6).
        if (code == int(E_MEASUREMENTS::CIRCUMF_AG_SPECIFIED)) {
            for (int i = -10; i <= 10; ++i) {
                x << i;
                z << std::abs(i);
            }
            f.setRangeMm(-11, 11, -1, 14);
            linePoint = 16; // (6, 6)
        } else {
            bumpOnAFlat(&x, &z);
            f.setRangeMm(-0.5, 6.5, -2, 2);
            linePoint = 250; // (2.5, 0.5)
        }
        AdaptiveCurve *c = f.addContour(x, z);
        f.choose(E_MEASUREMENTS::CLICK_HORIZONTAL_LINE);
        f.click(f.pointPixel(c, linePoint));
        Measurement *lineBefore = f.manager->measurements().value(0);
        QVERIFY(lineBefore && lineBefore->isFinished());

        // Records whether any intermediate move gave the tool a circle. Without that, the later
        // checks for "nothing left behind" would prove nothing.
        bool placedOnTheWay = false;
        auto *circle = [&]() -> CurvatureMeasurement * {
            if (code == int(E_MEASUREMENTS::CIRCUMF_AG_SPECIFIED)) {
                // Queued before choose(), which opens the radius dialog.
                answerRadiusDialog(3);
                f.choose(E_MEASUREMENTS(code));
                const QPoint from = f.pointPixel(c, 0);
                const QPoint to = f.pointPixel(c, 20);
                f.move(from);
                f.press(from);
                // Eight steps from point 0 at (-10, 10) to point 20 at (10, 10), with the left
                // button held down.
                for (int i = 1; i <= 8; ++i) {
                    f.move(from + (to - from) * i / 8, Qt::LeftButton);
                    auto *tool = qobject_cast<CurvatureMeasurement *>(f.current());
                    placedOnTheWay = placedOnTheWay || (tool && tool->hasResult());
                }
                f.release(to);
            } else {
                f.choose(E_MEASUREMENTS(code));
                // From the left flat over half the arc and back onto the flat.
                f.move(f.pointPixel(c, 50));
                f.press(f.pointPixel(c, 50));
                // Points 100 and 200 lie on the left flat at x = 1 and 2, while points 250 and 300
                // lie on the arc at x = 2.5 and 3. The release at point 150 (x = 1.5) is back on
                // the flat.
                for (int i : {100, 200, 250, 300}) {
                    f.move(f.pointPixel(c, i), Qt::LeftButton);
                    auto *tool = qobject_cast<CurvatureMeasurement *>(f.current());
                    placedOnTheWay = placedOnTheWay || (tool && tool->hasResult());
                }
                f.move(f.pointPixel(c, 150), Qt::LeftButton);
                f.release(f.pointPixel(c, 150));
            }
            return qobject_cast<CurvatureMeasurement *>(f.manager->measurements().value(1));
        }();
        // The circle placed during a move, checked before its removal is asserted.
        QVERIFY(placedOnTheWay);
        QVERIFY(circle && circle->isFinished());
        QCOMPARE(circle->valueText(), QStringLiteral("неизвестно"));
        QCOMPARE(f.lastStatus(), QStringLiteral("Окружность"));
        QVERIFY(!circle->circleItem()->visible());

        // A second line drawn after the circle checks that the circle offers no crossings to a
        // newly added tool either.
        f.choose(E_MEASUREMENTS::CLICK_HORIZONTAL_LINE);
        f.click(f.pointPixel(c, linePoint));
        Measurement *lineAfter = f.manager->measurements().value(2);
        QVERIFY(lineAfter && lineAfter->isFinished());

        // Only the centre's own point, hidden and not offered to the mouse.
        QCOMPARE(circle->reperPoints().size(), 1);
        QVERIFY(!circle->reperPoints().first()->isVisible());
        QVERIFY(circle->reperPoints().first()->curve()->data()->isEmpty());
        // The later line gets no extra reper points from crossing the unplaced circle.
        QCOMPARE(lineAfter->reperPoints().size(), lineBefore->reperPoints().size());
        // The controller's list is what the mouse snaps to, so none of its points may belong to
        // the circle.
        for (ReperPoint *p : f.manager->controller()->points())
            QVERIFY2(p->owner() != circle, qPrintable(QString("%1 %2").arg(p->position().x()).arg(p->position().y())));
    }

    // The given-radius circle rests in a V-groove: clear of every point, touching.
    void givenRadiusRestsInAGroove_data()
    {
        QTest::addColumn<int>("unit");
        QTest::newRow("mm") << 0;
        QTest::newRow("µm") << 1;
    }
    void givenRadiusRestsInAGroove()
    {
        QFETCH(int, unit);
        ContourPlotFixture f(unit);
        QVector<double> x, z;
        vGroove(&x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        // One millimetre in the fixture's display unit. f.scale() gives the factor, for example
        // 1000 for µm.
        const double r = 1 * f.scale();
        answerRadiusDialog(r);
        f.choose(E_MEASUREMENTS::CIRCUMF_AG_SPECIFIED);
        f.drag(f.pointPixel(c, 0), f.pointPixel(c, 4000));
        auto *circle = qobject_cast<CircumfAGSpecified *>(f.manager->measurements().value(0));
        QVERIFY(circle && circle->isFinished());
        QCOMPARE(circle->circleRadius(), r);
        const QPointF centre = circle->centre();
        const auto data = c->data();
        // Outside at the centre but not when moved down by 0.001 r means the circle touches the
        // profile. Tangent to both 45-degree flanks, the centre must lie at distance r from z =
        // |x|, so y / sqrt(2) = r and y = sqrt(2) r.
        QVERIFY(FixedRadiusSearch::allPointsOutside(data->constBegin(), data->constEnd(), centre, r));
        QVERIFY(!FixedRadiusSearch::allPointsOutside(data->constBegin(), data->constEnd(),
                                                     centre - QPointF(0, 0.001 * r), r));
        QVERIFY2(qAbs(centre.x()) < 1e-3 * r, qPrintable(QString("%1 %2").arg(centre.x()).arg(centre.y())));
        QVERIFY(qAbs(centre.y() - std::sqrt(2.0) * r) < 1e-3 * r);
    }

    void givenRadiusFollowsTheUnit()
    {
        // The radius is given as 2 in millimetres. Switching axis_unit to 1 and then 2 rescales it
        // by 1000 and by 1e6 after settingsChanged().
        ContourPlotFixture f(0);
        CircumfAGSpecified circle(f.plot, 2);
        Settings::instance().axis_unit = 1;
        circle.settingsChanged();
        QCOMPARE(circle.circleRadius(), 2000.0);
        Settings::instance().axis_unit = 2;
        circle.settingsChanged();
        QCOMPARE(circle.circleRadius(), 2e6);
        QCOMPARE(circle.unitSuffix(), QStringLiteral("нм"));
    }

    // Ranges no circle can be fitted to, or that put the start centre far away, leave
    // the circle tools without a value and without "nan" or "inf", and fast.
    void degenerateRanges_data()
    {
        // The "nearly flat" shape is generated only for code 24. Codes 7 and 23 get only the
        // collinear and one-point shapes.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("shape");
        for (int code : {7, 23, 24}) {
            for (const char *shape : {"collinear", "one point", "nearly flat"}) {
                if (QByteArray(shape) == "nearly flat" && code != 24)
                    continue;
                QTest::newRow(QByteArray::number(code) + " " + shape) << code << QString(shape);
            }
        }
    }
    void degenerateRanges()
    {
        QFETCH(int, code);
        QFETCH(QString, shape);
        ContourPlotFixture f;
        QVector<double> x, z;
        int from = 0, to = 2;
        if (shape == QLatin1String("nearly flat")) {
            // 10 mm with 1 µm of waviness.
            for (int i = 0; i <= 10000; ++i) {
                x << i * 0.001;
                // An amplitude of 0.001 mm with a 10 mm period gives one full sine wave over the
                // range.
                z << 0.001 * std::sin(2 * M_PI * i * 0.001 / 10);
            }
            to = 10000;
        } else {
            // Four collinear points on z = x. The default range 0..2 covers three of them.
            x = {0, 1, 2, 3};
            z = {0, 1, 2, 3};
            if (shape == QLatin1String("one point"))
                to = 0;
        }
        AdaptiveCurve *c = f.addContour(x, z);
        // Answers the radius dialog for the tools that open one. For the others the timer finds no
        // dialog and does nothing.
        answerRadiusDialog(1);
        f.choose(E_MEASUREMENTS(code));
        // A hang guard on the tool's own work (about 15 ms of CPU time alone), not a speed:
        // CPU time, which a loaded machine does not stretch as it does the wall clock.
        ThreadCpuClock timer;
        Measurement *tool = nullptr;
        // A drag cannot select a single point, so the tool created by the press gets a one-point
        // segment and is recalculated directly.
        if (to == 0) {
            // A range of one point: the tool built on it, recomputed directly.
            f.press(f.pointPixel(c, 0));
            tool = f.current();
            QVERIFY(tool);
            tool->setSegment(0, 1, c);
            tool->recalculate();
        } else {
            // The extra move after the drag gives tools that update on mouse moves a chance to
            // compute again.
            f.drag(f.pointPixel(c, from), f.pointPixel(c, to));
            f.move(f.pixel(QPointF(1, 2)));
            tool = f.manager->measurements().value(0);
            QVERIFY(tool);
        }
        // A CPU-time bound of 1000 ms, against the roughly 15 ms the tool needs.
        QVERIFY2(timer.elapsedMs() < 1000, qPrintable(QString::number(timer.elapsedMs())));
        QCOMPARE(tool->valueText(), QStringLiteral("неизвестно"));
        QCOMPARE(tool->value(), 0.0);
        QVERIFY(hasFiniteTexts(tool));
        // Every status line emitted during the test, not only the last one, must be free of "nan"
        // and "inf".
        for (const QString &s : qAsConst(f.statuses))
            QVERIFY2(!s.contains(QStringLiteral("nan")) && !s.contains(QStringLiteral("inf")),
                     qPrintable(s));
    }

    void averageDiameterOfAThread_data()
    {
        QTest::addColumn<int>("unit");
        QTest::newRow("mm") << 0;
        QTest::newRow("µm") << 1;
        QTest::newRow("nm") << 2;
    }
    void averageDiameterOfAThread()
    {
        QFETCH(int, unit);
        ContourPlotFixture f(unit);
        QVector<double> x, z;
        trapezoidThread(&x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        f.choose(E_MEASUREMENTS::AVERAGE_DIAMETER);
        // A click away from the trace leaves the tool waiting.
        f.click(f.pixel(QPointF(4 * f.scale(), 0.6 * f.scale())) + QPoint(0, -40));
        auto *tool = qobject_cast<AverageDiameter *>(f.current());
        QVERIFY(tool && !tool->isFinished());
        QVERIFY(!tool->diameterLine());
        // Point 4300 is at x = 4.3, on the thread.
        f.click(f.pointPixel(c, 4300));
        QVERIFY(tool->isFinished());
        const double s = f.scale();
        const double k = tool->coefficients[0];
        const double b = tool->coefficients[1];
        QVERIFY2(qAbs(k) < 1e-3, qPrintable(QString::number(k)));
        // Height of the fitted line at x = 4, converted back to millimetres. At height h the ridge
        // is 0.1 + 0.6 (1 - 2h) wide per pitch, which equals half the pitch when h = 1/6.
        const double mid = (b + k * 4 * s) / s;
        QVERIFY2(qAbs(mid - 1.0 / 6) < 0.003, qPrintable(QString::number(mid, 'g', 8)));
    }

    void averageDiameterStartsFromTheLeastSquaresLine()
    {
        ContourPlotFixture f;
        QVector<double> x, z;
        trapezoidThread(&x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        AverageDiameter tool(f.plot);
        // The least-squares line of the thread passes at 0.2, which is its mean height. Per pitch
        // the area is 0.05 + 0.05 + 0.1 = 0.2.
        const Algos::RMS fit(c->data()->constBegin(), c->data()->constEnd());
        QVERIFY(qAbs(fit.value(4) - 0.2) < 1e-3);
        // placeOn() leaves the intercept more than 0.02 away from that fitted line.
        tool.placeOn(c);
        QVERIFY(qAbs(tool.coefficients[1] - 0.2) > 0.02);
    }
};

// Creates the application and runs the test class.
ARDENTIX_TEST_MAIN(TestCircleMeasurement)
#include "tst_circlemeasurement.moc"
