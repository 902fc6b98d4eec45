/*
 * Checks the sensor test panel, which files each measured Ra into the row of the nearest of six
 * reference values. Each row is marked as passing when the value lies strictly inside that row's
 * tolerance, and a grade label is derived from how many rows pass. Values come either straight
 * from checkRa or from a trace through checkTrace, which grades the mean of a "mean±deviation" Ra
 * text. reportData turns the table into comma-terminated lists plus the sensor number, execution
 * grade and category. The sensor number is written to the settings file on each change.
 */
#include "ProfileTrace.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "TestSensorWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <cmath>
#include <memory>

namespace {

// This is the trace filter in the same units as x. The default trace is 7 × 250 = 1750 long, while
// the short trace of 250 / 4 = 62.5 is rejected by the Ra calculation as too short.
const double cutoff = 250;

// A profilometer trace whose roughness is a sine of wavelength 40 µm and the given amplitude.
ProfileTrace *sineTrace(double amplitude, double length = 7 * cutoff)
{
    // The caller owns the returned trace.
    auto *trace = new ProfileTrace;
    trace->filter = cutoff;
    TData raw(2);
    // Samples are taken every 0.5 from 0 to length inclusive, so the default trace has 1750 / 0.5
    // + 1 = 3501 points, with x in row 0 and height in row 1.
    for (double x = 0; x <= length; x += 0.5) {
        raw[0].append(x);
        raw[1].append(amplitude * std::sin(x * 2 * M_PI / 40));
    }
    trace->setRawData(raw);
    return trace;
}

// This is one table row as the tests read it: the shown text of column 1 and the flag kept under
// UserRole in column 2.
struct Row
{
    QString measured;
    bool inTolerance;
};

QTreeWidget *table(TestSensorWidget &w)
{
    return w.findChild<QTreeWidget *>(QStringLiteral("raStandardTreeWidget"));
}

// Items are read in table order, so index i is the row of the i-th reference.
QVector<Row> rows(TestSensorWidget &w)
{
    QVector<Row> result;
    for (int i = 0; i < table(w)->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = table(w)->topLevelItem(i);
        result.append({item->text(1), item->data(2, Qt::UserRole).toBool()});
    }
    return result;
}

QString label(TestSensorWidget &w)
{
    return w.findChild<QLabel *>(QStringLiteral("categorLabel"))->text();
}

} // namespace

class TestTestSensorWidget : public QObject
{
    Q_OBJECT

private slots:
    void freshPanelReportsEmptyRows()
    {
        // The number is set before construction because the widget takes it from the settings, as
        // the check of sensorNumber() shows.
        Settings::instance().sensor_number = 17;
        TestSensorWidget w(nullptr);
        const QMap<QString, QString> data = w.reportData();
        QCOMPARE(data.size(), 6);
        // Each list ends with a comma. With nothing measured, every row shows "—" and is not
        // passing, and the category is 4.
        QCOMPARE(data.value("reference_values"), QStringLiteral("4.19,1.08,0.297,0.07,0.016,0,"));
        QCOMPARE(data.value("measured_values"), QStringLiteral("—,—,—,—,—,—,"));
        QCOMPARE(data.value("in_tolerance"), QStringLiteral("0,0,0,0,0,0,"));
        QCOMPARE(data.value("sensor_number"), QStringLiteral("17"));
        QCOMPARE(data.value("execution_grade"), QStringLiteral("1"));
        QCOMPARE(data.value("category"), QStringLiteral("4"));
        QCOMPARE(label(w), QStringLiteral("Разряд 4"));
        QCOMPARE(w.sensorNumber(), 17);
        // Tolerances kept beside the references.
        QCOMPARE(table(w)->topLevelItem(0)->data(1, Qt::UserRole).toDouble(), 0.05 * 4.19 + 0.002);
        QCOMPARE(table(w)->topLevelItem(5)->data(1, Qt::UserRole).toDouble(), 0.012);

        // Combo index 2 is reported as execution grade "3".
        w.findChild<QComboBox *>()->setCurrentIndex(2);
        QCOMPARE(w.reportData().value("execution_grade"), QStringLiteral("3"));
    }

    void eachRaGoesToItsRow_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("inTolerance");
        // 4.30 is 0.11 from 4.19, inside 0.2115, so it passes. 0.013 is nearest 0.016 but is 0.003
        // away, beyond 0.05 × 0.016 + 0.002 = 0.0028. In row 1, 1.2 is 0.12 from 1.08, beyond
        // 0.056, and it replaces the earlier passing 1.08.
        QTest::newRow("4.30 within 4.19") << QList<double>{4.30} << 0 << "4.3" << true;
        QTest::newRow("0.013 outside 0.016, nearest") << QList<double>{0.013} << 4 << "0.013" << false;
        QTest::newRow("1.2 clears an earlier pass") << QList<double>{1.08, 1.2} << 1 << "1.2" << false;
        QTest::newRow("0.008 within the zero reference") << QList<double>{0.008} << 5 << "0.008" << true;
        // 0.1835 is 0.1135 from both 0.297 and 0.07 and lands in row 3. 0.0755 equals 0.07 plus
        // its tolerance 0.0055 exactly and still fails, so the boundary is excluded.
        QTest::newRow("equidistant goes to the later row") << QList<double>{0.1835} << 3 << "0.1835" << false;
        QTest::newRow("edge of a tolerance is outside") << QList<double>{0.07 + 0.0055} << 3 << "0.0755" << false;
    }

    void eachRaGoesToItsRow()
    {
        QFETCH(QList<double>, values);
        QFETCH(int, row);
        QFETCH(QString, shown);
        QFETCH(bool, inTolerance);
        TestSensorWidget w(nullptr);
        for (double v : values)
            w.checkRa(v);
        const QVector<Row> r = rows(w);
        // Every other row must stay at "—", and the report must carry at most the one expected
        // pass.
        for (int i = 0; i < r.size(); ++i) {
            if (i == row) {
                QCOMPARE(r[i].measured, shown);
                QCOMPARE(r[i].inTolerance, inTolerance);
            } else {
                QCOMPARE(r[i].measured, QStringLiteral("—"));
            }
        }
        QCOMPARE(w.reportData().value("in_tolerance").count(QLatin1Char('1')), inTolerance ? 1 : 0);
    }

    void gradeFollowsRowsInTolerance_data()
    {
        QTest::addColumn<int>("passed");
        QTest::addColumn<int>("grade");
        // The rows pin the grade to the passing count: 5 or 6 give 2, 3 or 4 give 3, and 2 gives
        // 4.
        QTest::newRow("6") << 6 << 2;
        QTest::newRow("5") << 5 << 2;
        QTest::newRow("4") << 4 << 3;
        QTest::newRow("3") << 3 << 3;
        QTest::newRow("2") << 2 << 4;
    }

    void gradeFollowsRowsInTolerance()
    {
        QFETCH(int, passed);
        QFETCH(int, grade);
        const double references[] = {4.19, 1.08, 0.297, 0.07, 0.016, 0};
        TestSensorWidget w(nullptr);
        // Each reference checked exactly falls into its own row and passes.
        for (int i = 0; i < passed; ++i)
            w.checkRa(references[i]);
        QCOMPARE(w.category(), grade);
        QCOMPARE(label(w), QStringLiteral("Разряд %1").arg(grade));
        QCOMPARE(w.reportData().value("category"), QString::number(grade));
    }

    void resetEmptiesRowsAndTheNextTraceGradesAlone()
    {
        TestSensorWidget w(nullptr);
        for (double v : {4.19, 1.08, 0.297, 0.07, 0.016})
            w.checkRa(v);
        QCOMPARE(label(w), QStringLiteral("Разряд 2"));
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("resetButton")), Qt::LeftButton);
        for (const Row &r : rows(w)) {
            QCOMPARE(r.measured, QStringLiteral("—"));
            QVERIFY(!r.inTolerance);
        }
        // The reset empties the rows but leaves the label as it was. The grade is recomputed at
        // the next check, where 4.2 alone passes one row and gives 4.
        QCOMPARE(label(w), QStringLiteral("Разряд 2"));
        w.checkRa(4.2);
        QCOMPARE(label(w), QStringLiteral("Разряд 4"));
    }

    void realTracesAreGradedByTheirRa()
    {
        TestSensorWidget w(nullptr);
        std::unique_ptr<ProfileTrace> trace(sineTrace(1.87));
        const QString ra = TraceParamsCalculator().calculateParam(trace.get(), "Ra");
        // The trace's Ra must be near 1.08 so that it lands in row 1. The shown text is that Ra
        // printed with six significant digits.
        QVERIFY2(std::abs(ra.toDouble() - 1.08) < 0.03, qPrintable(ra));
        w.checkTrace(trace.get());
        QCOMPARE(rows(w)[1].measured, QString::number(ra.toDouble(), 'g', 6));
        QVERIFY(rows(w)[1].inTolerance);

        // With an additional trace the Ra text is "mean±deviation": the mean is graded.
        w.resetValues();
        std::unique_ptr<ProfileTrace> main(sineTrace(1.86));
        // With an additional trace, the calculator answers "mean±deviation". Only the part before
        // "±" is graded, again in row 1, while row 5 stays empty.
        main->addAdditionalTrace(sineTrace(1.88));
        const QString both = TraceParamsCalculator().calculateParam(main.get(), "Ra");
        QVERIFY2(both.contains(QStringLiteral("±")), qPrintable(both));
        w.checkTrace(main.get());
        QCOMPARE(rows(w)[1].measured, QString::number(both.section(QStringLiteral("±"), 0, 0).toDouble(), 'g', 6));
        QVERIFY(rows(w)[1].inTolerance);
        QCOMPARE(rows(w)[5].measured, QStringLiteral("—"));
    }

    void traceWithoutAnRaChangesNothing()
    {
        TestSensorWidget w(nullptr);
        w.checkRa(4.19);
        // A trace a quarter of the cutoff long yields the too-short text. Neither that trace nor a
        // null one changes a row, so the single earlier pass still gives category 4.
        std::unique_ptr<ProfileTrace> shortTrace(sineTrace(0.07, cutoff / 4));
        QCOMPARE(TraceParamsCalculator().calculateParam(shortTrace.get(), "Ra"), TraceParamsCalculator::tooShortText);
        w.checkTrace(shortTrace.get());
        w.checkTrace(nullptr);
        QCOMPARE(rows(w)[3].measured, QStringLiteral("—"));
        QCOMPARE(rows(w)[0].measured, QStringLiteral("4.19"));
        QCOMPARE(w.category(), 4);
    }

    void onlyAFiniteNumberIsAnRa_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("ra");
        // raFromText accepts the text before "±" only when it parses to a finite number. Empty,
        // nan, inf and the too-short text are refused.
        QTest::newRow("one value") << "0.512" << true << 0.512;
        QTest::newRow("mean and deviation") << "1.080±0.010(0.93%)" << true << 1.08;
        QTest::newRow("zero mean") << "0.000±0.001" << true << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("nan mean") << "nan±nan" << false << 0.0;
        QTest::newRow("words") << TraceParamsCalculator::tooShortText << false << 0.0;
    }

    void onlyAFiniteNumberIsAnRa()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, ra);
        double value = -1;
        QCOMPARE(TestSensorWidget::raFromText(text, &value), ok);
        if (ok)
            QCOMPARE(value, ra);
    }

    void sensorNumberIsSavedAtOnce()
    {
        Settings::instance().sensor_number = 5;
        TestSensorWidget w(nullptr);
        // Changing the spin box writes the settings file at once. incrementSensorNumber raises the
        // number by one, saves it and feeds it into reportData.
        w.findChild<QSpinBox *>(QStringLiteral("sensorNumberSpinBox"))->setValue(41);
        QVERIFY(TestEnvironment::readFile(TestEnvironment::settingsPath()).contains("sensor_number=41"));
        w.incrementSensorNumber();
        QCOMPARE(w.sensorNumber(), 42);
        QVERIFY(TestEnvironment::readFile(TestEnvironment::settingsPath()).contains("sensor_number=42"));
        QCOMPARE(w.reportData().value("sensor_number"), QStringLiteral("42"));
    }
};

ARDENTIX_TEST_MAIN(TestTestSensorWidget)
#include "tst_testsensorwidget.moc"
