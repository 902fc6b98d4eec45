/*
 * Qt Test cases for the angle measurement tools, driven through ContourPlotFixture. Each case adds
 * a synthetic contour, chooses a measurement kind, selects stretches of the contour by dragging
 * between point pixels and places the label with a click. It then checks the finished tool's
 * value, text, vertex and drawn items. The data-driven cases cover the label's side choosing an
 * angle or its supplement, a V groove measured with one or two stretches, and parallel stretches.
 * Further cases cover the text of angles and nearestStandardAngle.
 */
#include "AdaptiveCurve.h"
#include "AngleMeasurement.h"
#include "ContourPlotFixture.h"
#include "QCPItemArc.h"
#include "ReperPoint.h"
#include "Settings.h"
#include "SyntheticContours.h"
#include "TestEnvironment.h"

#include <cmath>

namespace {

// The slope of a 30° flank, shared by the ramp and the groove.
const double tan30 = std::tan(M_PI / 6);

bool finite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// z = |x − 5|·tan 30° on x 3..7, 81 points: flanks at ±30° to the horizontal.
void vGroove(QVector<double> *x, QVector<double> *z)
{
    // Steps of 0.05 from x = 3: i = 40 gives x = 5, the bottom of the groove at z = 0, and i = 80
    // gives x = 7.
    for (int i = 0; i <= 80; ++i) {
        const double xi = 3 + i * 0.05;
        x->append(xi);
        z->append(std::abs(xi - 5) * tan30);
    }
}

} // namespace

class TestAngleMeasurement : public QObject
{
    Q_OBJECT

private slots:
    // The label's side picks the angle or its supplement.
    void horizontalAngleOfARamp_data()
    {
        QTest::addColumn<QPointF>("labelOffset");
        QTest::addColumn<double>("expected");
        // A label to the right of the ramp and just above it lies in the 30° sector; one up and to
        // the left lies in the 150° sector.
        QTest::newRow("acute sector") << QPointF(1, 0.2) << 30.0;
        QTest::newRow("obtuse sector") << QPointF(-0.3, 1) << 150.0;
    }
    void horizontalAngleOfARamp()
    {
        QFETCH(QPointF, labelOffset);
        QFETCH(double, expected);
        ContourPlotFixture f;
        QVector<double> x, z;
        SyntheticContours::line(0, 4, 41, 0, tan30, &x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        f.setRangeMm(-1, 6, -1, 3.5);
        f.choose(E_MEASUREMENTS::HORIZONTAL_ANGLE);
        // Dragging from point 5 to point 30 selects one stretch, after which the status asks for
        // the value to be placed.
        f.drag(f.pointPixel(c, 5), f.pointPixel(c, 30));
        QCOMPARE(f.lastStatus(), QStringLiteral("Расположите значение"));
        auto *tool = qobject_cast<AngleMeasurement *>(f.current());
        QVERIFY(tool);
        // end lies one past the segment's last point, so subtracting one gives the last selected
        // point.
        const int last = int(tool->segments().first().end) - 1;
        const QPointF q = f.dataPoint(c, last);
        f.click(f.pixel(q + labelOffset));
        QVERIFY(tool->isFinished());
        QVERIFY2(qAbs(tool->value() - expected) < 1e-9, qPrintable(QString::number(tool->value())));
        // Whole degrees still show zero minutes and zero seconds.
        QCOMPARE(tool->valueText(), QString::number(expected) + QStringLiteral("° 0' 0''"));
        // On a straight stretch the foot of the perpendicular from the last point is that point.
        QVERIFY(std::hypot(tool->vertex().x() - q.x(), tool->vertex().y() - q.y()) < 1e-5);
        QCOMPARE(tool->reperPoints()[0]->position(), tool->vertex());
        // The nominal value is checked as well: 45 for the 30° reading and 135 for the 150° one.
        QCOMPARE(tool->nominalValue(), expected == 30.0 ? 45.0 : 135.0);
        QVERIFY(f.logHas(QStringLiteral("HorizontalAngleMeasurement started")));
        QVERIFY(f.logHas(QStringLiteral("Finish")));
    }

    void anglesOfAVGroove_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QPointF>("label");
        QTest::addColumn<double>("expected");
        // Code 4 takes a single stretch and code 6 takes two, as the second drag below shows; the
        // label position picks between 60° and 120°.
        QTest::newRow("Угол (В) right, below") << 4 << QPointF(4.6, 0.3) << 60.0;
        QTest::newRow("Угол (В) far right") << 4 << QPointF(5.5, 0.35) << 120.0;
        QTest::newRow("Угол above the vertex") << 6 << QPointF(5, 0.6) << 120.0;
        QTest::newRow("Угол beside the vertex") << 6 << QPointF(6.5, 0.1) << 60.0;
    }
    void anglesOfAVGroove()
    {
        QFETCH(int, code);
        QFETCH(QPointF, label);
        QFETCH(double, expected);
        ContourPlotFixture f;
        QVector<double> x, z;
        vGroove(&x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        f.setRangeMm(2, 8, -0.5, 1.5);
        f.choose(E_MEASUREMENTS(code));
        // Points 2 to 30 lie on the left flank, from x 3.1 to 4.5.
        f.drag(f.pointPixel(c, 2), f.pointPixel(c, 30));
        if (code == 6)
            f.drag(f.pointPixel(c, 50), f.pointPixel(c, 78));
        QCOMPARE(f.lastStatus(), QStringLiteral("Расположите значение"));
        f.click(f.pixel(label));
        Measurement *tool = f.manager->measurements().value(0);
        QVERIFY(tool->isFinished());
        QVERIFY2(qAbs(tool->value() - expected) < 1e-4, qPrintable(QString::number(tool->value())));
        if (code == 6) {
            const QPointF v = qobject_cast<AngleMeasurement *>(tool)->vertex();
            // Two flanks meet at the groove bottom, (5, 0).
            QVERIFY(std::hypot(v.x() - 5, v.y()) < 1e-5);
        }
    }

    // Parallel stretches have no vertex: 0 or 180, nothing drawn from a non-number.
    void parallelStretchesDrawNothingNonFinite()
    {
        ContourPlotFixture f;
        QVector<double> x, z;
        SyntheticContours::step(&x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        f.choose(E_MEASUREMENTS::REGULAR_ANGLE);
        // Two stretches of the level part beside the flank: exactly parallel.
        const int a0 = qRound(4.2 / SyntheticContours::stepStep), a1 = qRound(4.7 / SyntheticContours::stepStep);
        const int b0 = qRound(5.3 / SyntheticContours::stepStep), b1 = qRound(5.8 / SyntheticContours::stepStep);
        f.drag(f.pointPixel(c, a0), f.pointPixel(c, a1));
        f.drag(f.pointPixel(c, b0), f.pointPixel(c, b1));
        f.move(f.pixel(QPointF(5, 0.8)));
        f.click(f.pixel(QPointF(5, 0.8)));
        auto *tool = qobject_cast<AngleMeasurement *>(f.manager->measurements().value(0));
        QVERIFY(tool->isFinished());
        // Either 0 or 180 is accepted, since parallel stretches give one or the other depending on
        // the side.
        QVERIFY(tool->value() == 0 || tool->value() == 180);
        for (QCPItemLine *line : tool->lines()) {
            QVERIFY(!line->visible());
            QVERIFY(finite(line->start->coords()) && finite(line->end->coords()));
        }
        QVERIFY(!tool->arc()->visible());
        QVERIFY(finite(tool->arc()->topLeft->coords()) && finite(tool->arc()->bottomRight->coords()));
        QVERIFY(finite(tool->label()->position->coords()));
        // Every curve on the plot, not only the tool's lines, must hold finite keys and values.
        for (int i = 0; i < f.plot->curveCount(); ++i) {
            for (const auto &d : *f.plot->curve(i)->data())
                QVERIFY(std::isfinite(d.key) && std::isfinite(d.value));
        }
        QVERIFY(!tool->valueText().contains(QStringLiteral("nan")));
    }

    void angleTexts_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<bool>("inDegrees");
        QTest::addColumn<QString>("text");
        QTest::newRow("half degree") << 30.5 << false << QStringLiteral("30° 30' 0''");
        // Seconds are cut off, not rounded: 89.99999° is 89° 59' 59.964'', which shows as 59'' and
        // not as 90°.
        QTest::newRow("never rounded up") << 89.99999 << false << QStringLiteral("89° 59' 59''");
        // A value a hair below 60 still shows as 60° with no minutes or seconds.
        QTest::newRow("exact angle with fit noise") << 59.99999999999999 << false << QStringLiteral("60° 0' 0''");
        // With inDegrees the text is decimal degrees with four places.
        QTest::newRow("decimal degrees") << 30.25 << true << QStringLiteral("30.2500°");
    }
    void angleTexts()
    {
        QFETCH(double, degrees);
        QFETCH(bool, inDegrees);
        QFETCH(QString, text);
        QCOMPARE(AngleMeasurement::angleText(degrees, inDegrees), text);
    }

    void nominalAngles_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("nominal");
        QTest::newRow("92.3") << 92.3 << 90.0;
        QTest::newRow("10") << 10.0 << 45.0;
        // 67.9 lies past the midpoint 67.5 yet still gives 45, while 68.5 gives 90.
        QTest::newRow("67.9 keeps the earlier hit") << 67.9 << 45.0;
        QTest::newRow("68.5") << 68.5 << 90.0;
        // 0 gives 0 even though 0 is not among the standard angles passed in.
        QTest::newRow("0") << 0.0 << 0.0;
    }
    void nominalAngles()
    {
        QFETCH(double, angle);
        QFETCH(double, nominal);
        QCOMPARE(nearestStandardAngle(angle, {45, 90, 135, 180}), nominal);
    }
};

ARDENTIX_TEST_MAIN(TestAngleMeasurement)
#include "tst_anglemeasurement.moc"
