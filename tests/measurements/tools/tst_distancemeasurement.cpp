/*
 * Tests the height, length, direct-distance, greatest-height and mean-height tools on the contour
 * from SyntheticContours::step and on small hand-made contours. Each test takes the ends by clicks
 * or drags at sample pixels, then makes a last click that places the value label. After that the
 * tool is finished, and its value, text, snap points, status and log are checked. Other tests
 * switch the display unit, or take an end on another tool's snap point and then delete that tool.
 * AltMeasurement sets the preference that the drag rows depend on and restores it when the test
 * ends.
 */
#include "AdaptiveCurve.h"
#include "ContourPlotFixture.h"
#include "DistanceMeasurement.h"
#include "ReperPoint.h"
#include "Settings.h"
#include "SyntheticContours.h"
#include "TestEnvironment.h"

#include <cmath>

namespace {

struct AltMeasurement
{
    // Saves the current alternative_measurement preference and sets it to `on` for the object's
    // lifetime.
    explicit AltMeasurement(bool on) : was(Settings::instance().preferences.alternative_measurement)
    {
        Settings::instance().preferences.alternative_measurement = on;
    }
    // Restores the saved value, so the shared Settings instance is unchanged for later tests, even
    // when a failed check leaves the test early.
    ~AltMeasurement() { Settings::instance().preferences.alternative_measurement = was; }
    bool was;
};

// Converts an x in millimetres to the nearest sample index of the step contour, whose samples are
// stepStep apart.
int indexAt(double xMm) { return qRound(xMm / SyntheticContours::stepStep); }

} // namespace

class TestDistanceMeasurement : public QObject
{
    Q_OBJECT

private slots:
    void twoPointToolsOnAStep_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("byDrag");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<double>("expected");
        // The height between x = 2 and 8 is 0.5 and the length is 6, so the direct distance is
        // √(0.5² + 6²) = √36.25 ≈ 6.0208.
        const double height = 0.5;
        const double length = 6.0;
        const double direct = std::hypot(height, length);
        // Two input modes times two directions times three tools give twelve rows; the int column
        // is the tool code.
        for (bool drag : {false, true}) {
            for (bool rtl : {false, true}) {
                const QByteArray tag = QByteArray(drag ? "drag" : "clicks") + (rtl ? ", right to left" : "");
                QTest::newRow("Высота " + tag) << 0 << drag << rtl << height;
                QTest::newRow("Длина " + tag) << 1 << drag << rtl << length;
                QTest::newRow("Прямая " + tag) << 3 << drag << rtl << direct;
            }
        }
    }
    void twoPointToolsOnAStep()
    {
        QFETCH(int, code);
        QFETCH(bool, byDrag);
        QFETCH(bool, rightToLeft);
        QFETCH(double, expected);
        // The preference is on only in the drag rows.
        AltMeasurement alt(byDrag);
        ContourPlotFixture f;
        QVector<double> x, z;
        SyntheticContours::step(&x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        f.choose(E_MEASUREMENTS(code));
        QPoint a = f.pointPixel(c, indexAt(2.0));
        QPoint b = f.pointPixel(c, indexAt(8.0));
        if (rightToLeft)
            std::swap(a, b);
        if (byDrag) {
            f.drag(a, b);
        } else {
            f.click(a);
            // The marker is moved between the two clicks, as a user would move it before the
            // second click.
            f.move((a + b) / 2);
            f.click(b);
        }
        // After both ends, the tool waits for a third click that places the value label.
        QCOMPARE(f.lastStatus(), QStringLiteral("Расположите значение"));
        const QPoint labelAt = f.pixel(QPointF(9.5, 0.2));
        f.click(labelAt);
        auto *tool = qobject_cast<DistanceMeasurement *>(f.manager->measurements().value(0));
        QVERIFY(tool);
        QVERIFY(tool->isFinished());
        QVERIFY(qAbs(tool->value() - expected) < 1e-9);
        // The value text carries four decimals and the millimetre suffix.
        QCOMPARE(tool->valueText(), QString::number(expected, 'f', 4) + QStringLiteral("мм"));
        // The ends are ordered left to right whatever order they were taken in.
        QCOMPARE(tool->firstPoint()->toPointF().x(), 2.0);
        QCOMPARE(tool->secondPoint()->toPointF().x(), 8.0);
        QCOMPARE(tool->reperPoints()[0]->position(), tool->firstPoint()->toPointF());
        QCOMPARE(tool->reperPoints()[1]->position(), tool->secondPoint()->toPointF());
        QVERIFY(f.logHas(QStringLiteral("Result - ") + tool->name() + QStringLiteral(": ") + tool->valueText()));
    }

    // Ends are carried in double precision: the digits shown are the length's own.
    void lengthDigitsInEveryUnit_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("text");
        QTest::newRow("mm") << 0 << QStringLiteral("12.3456мм");
        QTest::newRow("µm") << 1 << QStringLiteral("12345.6000мкм");
        QTest::newRow("nm") << 2 << QStringLiteral("12345600.0000нм");
    }
    void lengthDigitsInEveryUnit()
    {
        QFETCH(int, unit);
        QFETCH(QString, text);
        ContourPlotFixture f(unit);
        // The ends are at x = 10 and 22.3456, so the length is 12.3456 mm, which is 12345.6 µm or
        // 12345600 nm; each text keeps four decimals.
        AdaptiveCurve *c = f.addContour({10.0, 16.0, 22.3456}, {0.0, 0.1, 0.0});
        f.choose(E_MEASUREMENTS::HORIZONTAL_DISTANCE);
        f.click(f.pointPixel(c, 0));
        f.click(f.pointPixel(c, 2));
        // The label click is scaled with the unit, so it lands at the same place on the part.
        f.click(f.pixel(QPointF(16 * f.scale(), 0.05 * f.scale())));
        QCOMPARE(f.manager->measurements().value(0)->valueText(), text);
    }

    // The window's settingsChanged and recalculate after a unit change: same length,
    // new suffix, the label at the same place of the part.
    void unitChangeKeepsLengthAndLabel()
    {
        ContourPlotFixture f(0);
        QVector<double> x, z;
        SyntheticContours::step(&x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        f.choose(E_MEASUREMENTS::VERTICAL_DISTANCE);
        f.click(f.pointPixel(c, indexAt(2.0)));
        f.click(f.pointPixel(c, indexAt(8.0)));
        f.click(f.pixel(QPointF(9.5, 0.2)));
        auto *tool = qobject_cast<DistanceMeasurement *>(f.manager->measurements().value(0));
        // The value and the label position are read in millimetres, before the switch to µm.
        const double mm = tool->value();
        const QPointF labelMm = tool->label()->position->coords();

        f.switchUnit(1);
        tool->settingsChanged();
        tool->recalculate();
        // 1 mm is 1000 µm, so the value and both label coordinates grow by exactly 1000.
        QCOMPARE(tool->value(), mm * 1000);
        QVERIFY(tool->valueText().endsWith(QStringLiteral("мкм")));
        QVERIFY(qAbs(tool->label()->position->coords().x() - labelMm.x() * 1000) < 1e-6);
        QVERIFY(qAbs(tool->label()->position->coords().y() - labelMm.y() * 1000) < 1e-6);
    }

    // The end taken on a snap point refers to that point's curve; when its tool goes,
    // the end stays where its own snap point was drawn.
    void heightOnAnotherToolsSnapPointSurvivesItsDeletion()
    {
        ContourPlotFixture f;
        QVector<double> x, z;
        SyntheticContours::step(&x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        f.choose(E_MEASUREMENTS::MIDDLE_POINT);
        f.click(f.pointPixel(c, indexAt(2.0)));
        // Samples at x = 2 and 9 give a snap point at x = 5.5, whose z is the mean of the two
        // sampled heights.
        f.click(f.pointPixel(c, indexAt(9.0)));
        Measurement *middle = f.manager->measurements().value(0);
        const QPointF snap = middle->reperPoints()[0]->position();
        // Off the trace: the trace at x = 5.5 is on the upper land.
        QCOMPARE(snap, QPointF(5.5, (z[indexAt(2.0)] + z[indexAt(9.0)]) / 2));

        f.choose(E_MEASUREMENTS::VERTICAL_DISTANCE);
        f.click(f.pointPixel(c, indexAt(1.0)));
        // The second end is clicked on the snap point, not on the trace.
        f.click(f.pixel(snap));
        f.click(f.pixel(QPointF(7, 0.6)));
        Measurement *height = f.manager->measurements().value(1);
        QVERIFY(height->isFinished());
        // The expected height uses the snap point's z, not the trace under it.
        const double expected = snap.y() - z[indexAt(1.0)];
        QVERIFY2(qAbs(height->value() - expected) < 1e-12, qPrintable(QString::number(height->value())));

        // After the middle-point tool is deleted, the height must keep its value, and its second
        // snap point must stay where it was.
        f.manager->deleteMeasurement(middle->id());
        height->recalculate();
        QVERIFY(qAbs(height->value() - expected) < 1e-12);
        QCOMPARE(height->reperPoints()[1]->position(), snap);
    }

    void greatestHeightOverTheFlank()
    {
        ContourPlotFixture f;
        QVector<double> x, z;
        SyntheticContours::step(&x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        f.choose(E_MEASUREMENTS::MAX_MIN_DISTANCE);
        // A click without a drag places nothing; a drag that follows does.
        f.click(f.pointPixel(c, indexAt(4.5)));
        // After a click alone, the status still asks for a stretch of the profile.
        QCOMPARE(f.lastStatus(), QStringLiteral("Выделите участок профиля"));
        // The drag covers x = 4.5..5.5.
        f.drag(f.pointPixel(c, indexAt(4.5)), f.pointPixel(c, indexAt(5.5)));
        QCOMPARE(f.lastStatus(), QStringLiteral("Расположите значение"));
        f.click(f.pixel(QPointF(3, 0.3)));
        Measurement *tool = f.manager->measurements().value(0);
        QVERIFY(tool->isFinished());
        // The expected value 0.5 is the highest z in the dragged stretch.
        QCOMPARE(tool->value(), 0.5);
        // Several points share the highest value: the first of them is marked.
        const int firstHigh = int(std::find(z.begin(), z.end(), 0.5) - z.begin());
        QCOMPARE(tool->reperPoints()[0]->position(), QPointF(x[firstHigh], 0.5));
    }

    void meanHeightOfTwoLands()
    {
        ContourPlotFixture f;
        QVector<double> x, z;
        SyntheticContours::step(&x, &z);
        AdaptiveCurve *c = f.addContour(x, z);
        f.choose(E_MEASUREMENTS::MEAN_HEIGHT);
        // Two drags select the stretches x = 0..4 and x = 6..10.
        f.drag(f.pointPixel(c, indexAt(0)), f.pointPixel(c, indexAt(4)));
        // segmentCount reports 2 right after the first drag.
        QCOMPARE(f.manager->current()->segmentCount(), 2);
        f.drag(f.pointPixel(c, indexAt(6)), f.pointPixel(c, indexAt(10)));
        QCOMPARE(f.lastStatus(), QStringLiteral("Расположите значение"));
        f.click(f.pixel(QPointF(5, 0.8)));
        Measurement *tool = f.manager->measurements().value(0);
        QVERIFY(tool->isFinished());
        // The value must match 0.5 to within 1e-5.
        QVERIFY2(qAbs(tool->value() - 0.5) < 1e-5, qPrintable(QString::number(tool->value(), 'g', 12)));
        QVERIFY(f.logHas(QStringLiteral("Finished")));
    }
};

ARDENTIX_TEST_MAIN(TestDistanceMeasurement)
#include "tst_distancemeasurement.moc"
