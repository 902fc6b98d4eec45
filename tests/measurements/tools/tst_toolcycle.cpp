/*
 * Drives one tool of each value family through its whole interactive cycle on a synthetic step
 * contour: arming the type, a left click on the trace creating the tool, dragging its ranges,
 * placing the value, and the status and log lines at each stage. Ranges are given in millimetres
 * and turned into point indices, so the same rows serve tools needing one range or two. Further
 * tests check that Escape removes an unfinished tool while the type stays armed, and that a unit
 * switch, the report font and the pen width setting reach a finished tool.
 */
#include "AdaptiveCurve.h"
#include "ContourPlotFixture.h"
#include "PlotSegmentSelection.h"
#include "Settings.h"
#include "SyntheticContours.h"
#include "ValueMeasurement.h"
#include "TestEnvironment.h"

#include <QTest>

namespace {

// Divides by the contour's sample spacing and rounds to the nearest point index.
int indexAt(double xMm) { return qRound(xMm / SyntheticContours::stepStep); }

// The ranges of each tool on the step contour, in millimetres.
QVector<QPair<double, double>> rangesOf(int code)
{
    // Mean height takes two ranges either side of x = 5 mm, horizontal angle one narrow range
    // straddling it, and every other code one 1 mm range around it.
    if (code == int(E_MEASUREMENTS::MEAN_HEIGHT))
        return {{0, 4}, {6, 10}};
    if (code == int(E_MEASUREMENTS::HORIZONTAL_ANGLE))
        return {{4.9, 5.1}};
    return {{4.5, 5.5}};
}

} // namespace

// The cycle the value tools share, on a tool of each family.
class TestToolCycle : public QObject
{
    Q_OBJECT

private:
    AdaptiveCurve *stepContour(ContourPlotFixture &f)
    {
        QVector<double> x, z;
        SyntheticContours::step(&x, &z);
        return f.addContour(x, z);
    }

    // Each range is its own drag between the curve points at its ends, in the order listed.
    void dragRanges(ContourPlotFixture &f, AdaptiveCurve *c, int code)
    {
        for (const auto &r : rangesOf(code))
            f.drag(f.pointPixel(c, indexAt(r.first)), f.pointPixel(c, indexAt(r.second)));
    }

private slots:
    void cycle_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("Наибольшая высота") << int(E_MEASUREMENTS::MAX_MIN_DISTANCE);
        QTest::newRow("Ср. Высота") << int(E_MEASUREMENTS::MEAN_HEIGHT);
        QTest::newRow("Угол (Г)") << int(E_MEASUREMENTS::HORIZONTAL_ANGLE);
    }
    void cycle()
    {
        QFETCH(int, code);
        ContourPlotFixture f;
        AdaptiveCurve *c = stepContour(f);
        f.choose(E_MEASUREMENTS(code));
        const QPoint onTrace = f.pointPixel(c, indexAt(2));

        // A right click before any tool exists must not create one; only the left click that
        // follows does.
        f.click(onTrace, Qt::RightButton);
        QVERIFY(!f.current());
        f.click(onTrace);
        auto *tool = qobject_cast<ValueMeasurement *>(f.current());
        QVERIFY(tool);
        QCOMPARE(f.lastStatus(), QStringLiteral("Выделите участок профиля"));
        // Statuses are cleared so the check below sees only what the right click produced:
        // nothing, or anything but the placing status, so a right click cannot skip the range
        // step.
        f.statuses.clear();
        f.click(onTrace, Qt::RightButton);
        QVERIFY(f.statuses.isEmpty() || f.lastStatus() != QStringLiteral("Расположите значение"));

        // After the last range the tool is placing, with the selection marker hidden and the
        // manager's selection disabled; both return once it finishes.
        dragRanges(f, c, code);
        QCOMPARE(f.lastStatus(), QStringLiteral("Расположите значение"));
        QVERIFY(tool->isPlacing());
        QVERIFY(!f.plot->selectionMarker()->visible());
        QVERIFY(!f.manager->selection()->isEnabled());
        // Placing ignores drags: the ranges stay.
        const QVector<Segment> ranges = tool->segments();
        f.move(f.pixel(QPointF(3, 0.3)));
        QCOMPARE(tool->segmentCount(), ranges.size());

        // Clicking plot point (3, 0.3) places the value and finishes the tool.
        f.click(f.pixel(QPointF(3, 0.3)));
        QVERIFY(tool->isFinished());
        QVERIFY(f.plot->selectionMarker()->visible());
        QCOMPARE(f.lastStatus(), tool->name() + QStringLiteral(": ") + tool->valueText());
        const QStringList log = f.logSinceMark();
        auto lineWith = [&log](const QString &text) {
            for (int i = 0; i < log.size(); ++i) {
                if (log[i].contains(text))
                    return i;
            }
            return -1;
        };
        // The log since the fixture's mark needs a Finish line with a later Result line carrying
        // the same name and value text; lineWith gives the first match or -1.
        const int finishLine = lineWith(QStringLiteral("Finish"));
        const int resultLine = lineWith(QStringLiteral("Result - "));
        QVERIFY(finishLine >= 0 && resultLine > finishLine);
        QVERIFY(log[resultLine].contains(tool->name() + QStringLiteral(": ") + tool->valueText()));
        QVERIFY(f.manager->selection()->isEnabled());
    }

    void escapeDropsAnUnfinishedTool_data() { cycle_data(); }
    void escapeDropsAnUnfinishedTool()
    {
        QFETCH(int, code);
        ContourPlotFixture f;
        AdaptiveCurve *c = stepContour(f);
        f.choose(E_MEASUREMENTS(code));
        // Counted before any tool exists, so equal counts after Escape show that every item and
        // curve the tool added is gone.
        const int items = f.plot->itemCount();
        const int curves = f.plot->curveCount();
        dragRanges(f, c, code);
        f.move(f.pixel(QPointF(3, 0.3)));
        QVERIFY(f.current() && !f.current()->isFinished());
        const QString name = f.current()->name();
        QTest::keyClick(f.window.windowHandle(), Qt::Key_Escape);
        QVERIFY(!f.current());
        QVERIFY(f.manager->measurements().isEmpty());
        QCOMPARE(f.rows.size(), 0);
        QCOMPARE(f.plot->itemCount(), items);
        QCOMPARE(f.plot->curveCount(), curves);
        QVERIFY(f.logHas(name + QStringLiteral(" delete with value: ")));
        // The type stays armed.
        dragRanges(f, c, code);
        QVERIFY(f.current());
    }

    void unitChangeFontAndPens()
    {
        ContourPlotFixture f;
        AdaptiveCurve *c = stepContour(f);
        f.choose(E_MEASUREMENTS::MAX_MIN_DISTANCE);
        dragRanges(f, c, int(E_MEASUREMENTS::MAX_MIN_DISTANCE));
        f.click(f.pixel(QPointF(3, 0.3)));
        auto *tool = qobject_cast<ValueMeasurement *>(f.manager->measurements().value(0));
        // The value and label position are kept in millimetres so the switch to unit 1 can be
        // checked as a factor of 1000, printed with four decimals.
        const double mm = tool->value();
        const QPointF label = tool->label()->position->coords();

        f.switchUnit(1);
        tool->settingsChanged();
        tool->recalculate();
        QCOMPARE(tool->value(), mm * 1000);
        QCOMPARE(tool->valueText(), QString::number(mm * 1000, 'f', 4) + QStringLiteral("мкм"));
        QVERIFY(qAbs(tool->label()->position->coords().x() - label.x() * 1000) < 1e-6);

        // After a report the labels take the report face at its normal size.
        tool->setLargeFont(true);
        QCOMPARE(tool->label()->font().pointSize(), 20);
        tool->setLargeFont(false);
        QCOMPARE(tool->label()->font().family(), QStringLiteral("MS Shell Dlg 2"));
        QCOMPARE(tool->label()->font().pointSize(), 8);

        // Settings is a shared singleton, so the width is restored at the end; pens keep the old
        // width until settingsChanged runs.
        const int width = Settings::instance().line_width_items;
        Settings::instance().line_width_items = 5;
        for (QCPItemLine *line : tool->lines())
            QCOMPARE(line->pen().width(), width);
        tool->settingsChanged();
        for (QCPItemLine *line : tool->lines())
            QCOMPARE(line->pen().width(), 5);
        Settings::instance().line_width_items = width;
    }
};

ARDENTIX_TEST_MAIN(TestToolCycle)
#include "tst_toolcycle.moc"
