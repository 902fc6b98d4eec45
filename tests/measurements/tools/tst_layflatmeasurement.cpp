/*
 * Checks the lay-flat tools, which turn a contour so that one selected range, or two ranges
 * together, end up level, and checks how finished measurements follow that turn. Each test builds
 * a contour, picks a tool and drags between point indices. Results are read back from the curve
 * data, the manager's rotation signal, the status line and the measurements list.
 */
#include "AdaptiveCurve.h"
#include "ContourPlotFixture.h"
#include "DistanceMeasurement.h"
#include "LayFlatMeasurement.h"
#include "RMS.h"
#include "ReperPoint.h"
#include "ReperPointController.h"
#include "SyntheticContours.h"
#include "TestEnvironment.h"

#include <cmath>

namespace {

// Returns the largest minus the smallest value over indices from up to but not including to; an
// empty range leaves the sentinels untouched and returns -2e300.
double spread(QCPCurve *c, int from, int to)
{
    double lo = 1e300, hi = -1e300;
    for (int i = from; i < to; ++i) {
        const double v = (c->data()->constBegin() + i)->value;
        lo = qMin(lo, v);
        hi = qMax(hi, v);
    }
    return hi - lo;
}

} // namespace

class TestLayFlatMeasurement : public QObject
{
    Q_OBJECT

private slots:
    void oneRangeLevelsAStraightTrace()
    {
        ContourPlotFixture f;
        QVector<double> x, z;
        SyntheticContours::line(0, 10, 101, 0, 0.1, &x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        f.choose(E_MEASUREMENTS::LAY_FLAT_BY_ONE);
        const QPointF first = f.dataPoint(c, 10);
        QSignalSpy turned(f.manager, &MeasurementsManager::setNewAngleAndCenterRot);
        f.drag(f.pointPixel(c, 10), f.pointPixel(c, 60));
        QCOMPARE(turned.size(), 1);
        // A slope of 0.1 is undone by turning through -atan(0.1), about -0.0997 rad.
        QVERIFY(qAbs(turned[0][0].toDouble() + std::atan(0.1)) < 1e-6);
        QVERIFY2(spread(c, 0, 101) < 1e-6 * 10, qPrintable(QString::number(spread(c, 0, 101))));
        const QPointF after = f.dataPoint(c, 10);
        // The point where the drag began is left unmoved by the turn.
        QVERIFY(std::hypot(after.x() - first.x(), after.y() - first.y()) < 1e-6);
        QCOMPARE(f.lastStatus(), QStringLiteral("Укладка готова"));
        QVERIFY(f.manager->measurements().isEmpty());
    }

    void twoRangesLevelTheLandsTogether()
    {
        ContourPlotFixture f;
        // Two lands of one height with a groove between, tilted by 0.05.
        QVector<double> x, z;
        for (int i = 0; i <= 200; ++i) {
            x << i * 0.05;
            // x runs from 0 to 10 in steps of 0.05; points with 4.5 < x < 5.5, indices 91 to 109,
            // sink by 0.5 to form the groove, and both dragged ranges avoid it.
            z << 0.05 * x.last() - (x.last() > 4.5 && x.last() < 5.5 ? 0.5 : 0);
        }
        AdaptiveCurve *c = f.addContour(x, z);
        f.choose(E_MEASUREMENTS::LAY_FLAT_BY_TWO);
        f.drag(f.pointPixel(c, 0), f.pointPixel(c, 80));
        QCOMPARE(f.lastStatus(), QStringLiteral("Выделите ещё один участок профиля"));
        f.drag(f.pointPixel(c, 120), f.pointPixel(c, 200));
        QCOMPARE(f.lastStatus(), QStringLiteral("Укладка готова"));
        // Both lands must be flat and at one height, so the first and last points must match as
        // well.
        const double lands = qMax(qMax(spread(c, 0, 80), spread(c, 120, 201)),
                                  qAbs(f.dataPoint(c, 0).y() - f.dataPoint(c, 200).y()));
        QVERIFY2(lands < 1e-6 * 10, qPrintable(QString::number(lands)));
    }

    // Finished tools follow the turned data: a height along the new vertical, an
    // extreme point at the new extreme of its range; snap points turn whole.
    void finishedToolsFollowTheTurn()
    {
        ContourPlotFixture f;
        QVector<double> x, z;
        for (int i = 0; i <= 100; ++i) {
            const double xi = i * 0.1;
            x << xi;
            z << 0.1 * xi + 0.3 * std::exp(-std::pow((xi - 5) / 0.3, 2));
        }
        AdaptiveCurve *c = f.addContour(x, z);
        f.choose(E_MEASUREMENTS::VERTICAL_DISTANCE);
        f.click(f.pointPixel(c, 20));
        f.click(f.pointPixel(c, 80));
        f.click(f.pixel(QPointF(9, 0.2)));
        Measurement *height = f.manager->measurements().value(0);
        // Points 20 and 80 lie at x 2 and 8, where the bump is negligible, so the height is the
        // slope 0.1 times 6.
        QVERIFY(qAbs(height->value() - 0.6) < 1e-9);

        f.choose(E_MEASUREMENTS::FIND_MAX_POINT);
        f.drag(f.pointPixel(c, 0), f.pointPixel(c, 100));
        Measurement *maximum = f.manager->measurements().value(1);
        // Before the turn, the slope makes the high end of the range the maximum, above the bump's
        // peak of 0.8 at x 5.
        QCOMPARE(maximum->reperPoints()[0]->position(), f.dataPoint(c, 99));

        // A snap point no tool recomputes, as the manager's intersections are.
        height->createReperPoints(1);
        height->moveReperPoint(2, QPointF(3, 1));

        f.choose(E_MEASUREMENTS::LAY_FLAT_BY_ONE);
        // Levelling on x 0 to 3 removes the 0.1 slope, which leaves the bump at index 50 as the
        // maximum and puts both height points at one level.
        f.drag(f.pointPixel(c, 0), f.pointPixel(c, 30));
        QVERIFY2(height->value() < 1e-5, qPrintable(QString::number(height->value())));
        QCOMPARE(maximum->reperPoints()[0]->position(), f.dataPoint(c, 50));
        const QList<ReperPoint *> points = f.manager->controller()->points();
        QVERIFY(!points.isEmpty());
        // Each snap point must still sit on the first sample of its own curve, so those curves
        // turned along with it.
        for (ReperPoint *pt : points) {
            const auto d = pt->curve()->data()->constBegin();
            QCOMPARE(pt->position(), QPointF(d->key, d->value));
        }
        // The added point, which no tool recomputes, must have moved off y 1 with the turn.
        QVERIFY(qAbs(height->reperPoints()[2]->position().y() - 1) > 0.1);
    }

    // A range of one x has no finite slope: nothing turns.
    void rangeWithoutAFiniteSlopeTurnsNothing()
    {
        ContourPlotFixture f;
        // Indices 3 to 6 all share x 3, so the dragged range is vertical.
        QVector<double> x{0, 1, 2, 3, 3, 3, 3, 4, 5}, z{0, 0, 0, 0, 0.4, 0.8, 1.2, 1.2, 1.2};
        AdaptiveCurve *c = f.addContour(x, z);
        f.choose(E_MEASUREMENTS::LAY_FLAT_BY_ONE);
        QSignalSpy turned(f.manager, &MeasurementsManager::setNewAngleAndCenterRot);
        f.drag(f.pointPixel(c, 3), f.pointPixel(c, 6));
        QCOMPARE(turned.size(), 0);
        QCOMPARE(f.lastStatus(), QStringLiteral("Выделите участок профиля"));
        for (int i = 0; i < x.size(); ++i)
            QCOMPARE(f.dataPoint(c, i), QPointF(x[i], z[i]));
        QVERIFY(!f.current()->isFinished());
    }
};

ARDENTIX_TEST_MAIN(TestLayFlatMeasurement)
#include "tst_layflatmeasurement.moc"
