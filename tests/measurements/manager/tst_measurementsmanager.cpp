/*
 * Drives MeasurementsManager through a MeasurementHarness with simulated presses, moves, clicks,
 * dialog answers and key presses. The tests check which tools the manager creates, lists,
 * finishes, drops and links with reper points. The local Factory registers test doubles per code:
 * range tools that record their parameter, a line tool with a line builder used for equidistants,
 * a circle with an adjustable centre and radius, and a named drawing tool. answerDialog queues a
 * zero-delay timer, so the modal QInputDialog that choose opens is answered from inside the
 * dialog's own event loop. Every test builds a fresh Factory and harness after init has reset the
 * measurement mode and the locale.
 */
#include "AxisTicker.h"
#include "MeasurementDoubles.h"
#include "MeasurementHarness.h"
#include "PlotSegmentSelection.h"
#include "ReperPoint.h"
#include "ReperPointController.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QPointer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>

namespace {

using Code = E_MEASUREMENTS;

// Range tools for the codes the tests choose, lines for 25, circles for 23.
struct Factory
{
    MeasurementFactory factory;
    QList<QString> parameters; // what each tool was built with
    // Read through this each time a circle is created, so a test sets these before the click that
    // makes the circle. Later changes do not affect circles that already exist.
    QPointF circleCentre{50, 70};
    double circleRadius = 10;

    Factory()
    {
        // Each of these codes yields a RangeToolDouble carrying that code and appends the
        // parameter it was built with to parameters.
        for (Code code : {Code::REGULAR_RADIUS, Code::LAY_FLAT_BY_ONE, Code::RDE_BY_TWO_SEGMENT,
                          Code::PROFILE_PARAMETER, Code::HORIZONTAL_DISTANCE,
                          Code::CIRCUMF_AG_SPECIFIED}) {
            // The lambda captures this, so the Factory must outlive the harness; every test
            // declares it first, so it is destroyed last.
            factory.add(code, [this, code](const ToolArguments &a) {
                parameters << a.parameter;
                return new RangeToolDouble(int(code == Code::CIRCUMF_AG_SPECIFIED ? Code::CIRCUMF_AG_SPECIFIED : code), a.plot);
            });
        }
        factory.add(Code::CLICK_HORIZONTAL_LINE,
                    [](const ToolArguments &a) { return new LineDouble(a.plot); });
        // addLine registers the builder that receives coordinates directly, apart from the
        // click-driven entry above.
        factory.addLine(Code::CLICK_HORIZONTAL_LINE, [](Plot *plot, const QVector<double> &c) {
            return new LineDouble(plot, c);
        });
        factory.add(Code::CIRCUMF_AG, [this](const ToolArguments &a) {
            return new CircleDouble(a.plot, circleCentre, circleRadius);
        });
        // This entry marks the drawing only by its objectName; DrawingDouble instead reports a
        // name through name().
        factory.add(Code::COMPARE_PLANE_DXF, [](const ToolArguments &a) {
            auto *drawing = new RangeToolDouble(34, a.plot);
            drawing->setObjectName("drawing");
            return drawing;
        });
    }
};

// A drawing tool is told by its name.
class DrawingDouble : public RangeToolDouble
{
public:
    using RangeToolDouble::RangeToolDouble;
    // The test relies on this exact name alone to make the manager treat the tool as a drawing.
    QString name() const override { return QStringLiteral("Чертёж DXF"); }
};

// Answers the next modal dialog: types text into its spin box and accepts, or rejects.
void answerDialog(const QString &typed, bool accept = true)
{
    // A zero-delay single-shot runs once the modal dialog's event loop is spinning, so choose can
    // block in the dialog while this answers it.
    QTimer::singleShot(0, [typed, accept] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        // A failing QVERIFY here only returns from the lambda; the failure is recorded, but the
        // caller keeps going.
        QVERIFY(dialog);
        if (!accept) {
            dialog->reject();
            return;
        }
        // Prefers a visible double spin box and falls back to an integer one, since the dialog can
        // hold either type.
        QAbstractSpinBox *spin = dialog->findChild<QDoubleSpinBox *>();
        if (!spin || !spin->isVisible())
            spin = dialog->findChild<QSpinBox *>();
        QVERIFY(spin);
        // Selecting all first makes the typed text replace the preset value instead of being added
        // to it.
        spin->selectAll();
        QTest::keyClicks(spin, typed);
        dialog->accept();
    });
}

// Copies the key/value pairs in the curve's data order, so snapshots taken before and after an
// action compare directly.
QVector<QPointF> points(QCPCurve *curve)
{
    QVector<QPointF> result;
    for (const auto &p : *curve->data())
        result << QPointF(p.key, p.value);
    return result;
}

} // namespace

class TestMeasurementsManager : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy can store signal arguments of these pointer types only once they are registered.
    void initTestCase()
    {
        qRegisterMetaType<Measurement *>();
        qRegisterMetaType<ReperPoint *>();
    }
    void init()
    {
        // Resets the state that single tests change, so a changed mode or the Russian locale
        // cannot leak into later tests.
        Settings::instance().preferences.alternative_measurement = false;
        QLocale::setDefault(QLocale::c());
    }

    void pressCreatesAListedToolAndTheDragFeedsIt()
    {
        Factory f;
        MeasurementHarness h(f.factory);
        h.choose(Code::REGULAR_RADIUS);
        QVERIFY(h.manager->selection()->isEnabled());

        h.press(h.pointPixel(1, 10));
        Measurement *first = h.manager->current();
        QVERIFY(first);
        QCOMPARE(h.manager->measurements(), QList<Measurement *>{first});
        QVERIFY(h.row(first->id())); // listed at once
        QCOMPARE(first->segmentCount(), 0); // the press itself is not the tool's
        h.move(h.pointPixel(1, 15));
        QCOMPARE(first->segmentCount(), 1);
        h.move(h.pointPixel(1, 20));
        h.release(h.pointPixel(1, 20));
        QCOMPARE(first->value(), 10.0);
        QVERIFY(!h.manager->selection()->isEnabled()); // stopSelection

        h.click(h.pixel(50, 50)); // the finishing click
        QVERIFY(first->isFinished());
        QCOMPARE(h.row(first->id())->text(1), QString("10"));
        QVERIFY(h.manager->selection()->isEnabled()); // re-armed

        // A press after a finished tool starts a second tool and a second row rather than reusing
        // the first.
        h.press(h.pointPixel(1, 30));
        QVERIFY(h.manager->current() != first);
        QCOMPARE(h.manager->measurements().size(), 2);
        QCOMPARE(h.rowCount(), 2);
    }

    void levellingToolIsNeverListedAndGoesWithTheNextPress()
    {
        Factory f;
        MeasurementHarness h(f.factory);
        QSignalSpy changed(h.manager, &MeasurementsManager::measurementChanged);
        h.choose(Code::LAY_FLAT_BY_ONE);
        // A levelling tool becomes current but never enters measurements(), emits no
        // measurementChanged and gets no row.
        h.drag(h.pointPixel(0, 10), h.pointPixel(0, 30));
        QPointer<Measurement> levelling = h.manager->current();
        QVERIFY(levelling);
        h.click(h.pixel(50, 50));
        QVERIFY(levelling->isFinished());
        QVERIFY(h.manager->measurements().isEmpty());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(h.rowCount(), 0);

        // The next press deletes the finished levelling tool, which shows as the QPointer turning
        // null.
        h.press(h.pointPixel(0, 40));
        QVERIFY(!levelling);
        QVERIFY(h.manager->current());
    }

    void droppedLevellingToolNoLongerTurnsTheCurves()
    {
        Factory f;
        int turned = 0;
        // Replaces the factory entry with a tool whose finishing hook shifts every curve by 5 and
        // counts its calls. Any call would show in turned and in the trace data.
        f.factory.add(Code::LAY_FLAT_BY_ONE, [&turned](const ToolArguments &a) {
            auto *tool = new RangeToolDouble(9, a.plot);
            tool->onFinishing = [&turned](RangeToolDouble *t) {
                ++turned;
                for (int i = 0; i < t->plot()->curveCount(); ++i) {
                    for (auto &p : *t->plot()->curve(i)->data())
                        p.value += 5;
                }
            };
            return tool;
        });
        MeasurementHarness h(f.factory);
        const QVector<QPointF> before = points(h.traces[0]);
        h.choose(Code::LAY_FLAT_BY_ONE);
        h.press(h.pointPixel(0, 10));
        h.move(h.pointPixel(0, 20));
        QPointer<Measurement> levelling = h.manager->current();
        h.manager->cancelCurrent(); // Escape before the release
        QVERIFY(!levelling);
        QVERIFY(!h.manager->current());
        // The release and click that would finish the tool now arrive with no current tool, so
        // neither the count nor the points may change.
        h.release(h.pointPixel(0, 20));
        h.click(h.pixel(50, 50));
        QCOMPARE(turned, 0);
        QCOMPARE(points(h.traces[0]), before);
    }

    void profileParameterChangeDropsTheUnfinishedTool()
    {
        Factory f;
        MeasurementHarness h(f.factory);
        QSignalSpy dropped(h.manager, qOverload<Measurement *>(&MeasurementsManager::deleteMeasurement));
        h.choose(Code::PROFILE_PARAMETER, "Rq");
        h.press(h.pointPixel(1, 10));
        QPointer<Measurement> tool = h.manager->current();
        // Choosing the same code with the same parameter keeps the unfinished tool. Only a
        // different parameter (Rp) drops it, emitting deleteMeasurement exactly once.
        h.choose(Code::PROFILE_PARAMETER, "Rq");
        QVERIFY(tool);
        QCOMPARE(h.manager->current(), tool.data());
        h.choose(Code::PROFILE_PARAMETER, "Rp");
        QVERIFY(!tool);
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(h.rowCount(), 0);
        QVERIFY(h.manager->measurements().isEmpty());
    }

    void segmentCountDialogSetsTheParameter_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("parameter");
        // Accepting sets the typed 7 as the parameter; cancelling keeps the parameter passed to
        // choose.
        QTest::newRow("accepted") << true << "7";
        QTest::newRow("cancelled") << false << "given";
    }
    void segmentCountDialogSetsTheParameter()
    {
        QFETCH(bool, accept);
        QFETCH(QString, parameter);
        Factory f;
        MeasurementHarness h(f.factory);
        // Must be queued before choose, which opens the modal dialog and blocks until the dialog
        // is answered.
        answerDialog("7", accept);
        h.choose(Code::RDE_BY_TWO_SEGMENT, "given");
        QCOMPARE(h.manager->parameter(), parameter);
        h.press(h.pointPixel(1, 10));
        // The tool created by the next press is built with the resulting parameter.
        QCOMPARE(f.parameters, QList<QString>{parameter});
    }

    void radiusDialogTakesTheTypedPointInRussian()
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // The preset radius 1 must be replaced by the typed value.
        Settings::instance().preferences.inscribed_circle_radius_measurement = 1;
        Factory f;
        MeasurementHarness h(f.factory);
        AxisTicker::of(h.plot.xAxis)->setLabelSuffix(" мм");
        QString label;
        // Queued before answerDialog's timer, so it reads the label while the same dialog is still
        // open.
        QTimer::singleShot(0, [&label] {
            if (auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget()))
                label = dialog->labelText();
        });
        // Typed with a point, 2.5 must still be read under the Russian locale, whose decimal
        // separator is a comma.
        answerDialog("2.5");
        h.choose(Code::CIRCUMF_AG_SPECIFIED);
        // The axis suffix keeps its own leading space, which gives the two spaces in the label.
        QCOMPARE(label, QString("Радиус в  мм"));
        QCOMPARE(h.manager->parameter(), QString("2.5"));
        QCOMPARE(Settings::instance().preferences.inscribed_circle_radius_measurement, 2.5);
        QCOMPARE(Settings().preferences.inscribed_circle_radius_measurement, 2.5); // saved
    }

    void toolModeFollowsTheChosenType()
    {
        Factory f;
        MeasurementHarness h(f.factory);
        // Without the alternative mode, HORIZONTAL_DISTANCE disables the selection; with it,
        // switching away and back enables the selection.
        h.choose(Code::HORIZONTAL_DISTANCE);
        QVERIFY(!h.manager->selection()->isEnabled());
        Settings::instance().preferences.alternative_measurement = true;
        h.choose(Code::REGULAR_RADIUS);
        h.choose(Code::HORIZONTAL_DISTANCE);
        QVERIFY(h.manager->selection()->isEnabled());

        // Text placement shows an I-beam cursor and hides both the selection marker and the
        // selection.
        h.choose(Code::TEXT_PLACEMENT);
        QCOMPARE(h.plot.cursor().shape(), Qt::IBeamCursor);
        QVERIFY(!h.plot.selectionMarker()->visible());
        QVERIFY(!h.manager->selection()->isEnabled());
        // The perpendicular line makes the selection symmetric and shows the marker again.
        h.choose(Code::CLICK_PERPENDICULAR_LINE);
        QVERIFY(h.manager->selection()->isSymmetric());
        QVERIFY(h.plot.selectionMarker()->visible());
    }

    void drawingToolComesWithoutAPressAndItsDeletionDisablesTheButton()
    {
        Factory f;
        // Replaces the drawing entry with DrawingDouble, which marks the tool as a drawing by its
        // name.
        f.factory.add(Code::COMPARE_PLANE_DXF,
                      [](const ToolArguments &a) { return new DrawingDouble(34, a.plot); });
        MeasurementHarness h(f.factory);
        QSignalSpy button(h.manager, &MeasurementsManager::enableButton);
        // Choosing alone creates the drawing, without a press, and emits enableButton(true). The
        // chosen type then falls back to NONE.
        h.choose(Code::COMPARE_PLANE_DXF);
        Measurement *drawing = h.manager->current();
        QVERIFY(drawing);
        QCOMPARE(button.count(), 1);
        QCOMPARE(button[0][0].toBool(), true);
        QCOMPARE(h.manager->measurementType(), Code::NONE);
        // Deleting the drawing emits a second enableButton, this time false.
        h.deleteMeasurement(drawing->id());
        QCOMPARE(button.count(), 2);
        QCOMPARE(button[1][0].toBool(), false);
        QVERIFY(h.manager->measurements().isEmpty());
    }

    void escapeCancelsOnlyAnUnfinishedTool()
    {
        Factory f;
        MeasurementHarness h(f.factory);
        // Key events reach the plot only when the window is shown, active and focused.
        h.window.show();
        QApplication::setActiveWindow(&h.window);
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        h.plot.setFocus();

        h.choose(Code::CLICK_HORIZONTAL_LINE);
        h.click(h.pointPixel(1, 10));
        Measurement *line = h.manager->current();
        QVERIFY(line && line->isFinished());
        // Escape leaves a finished tool current and listed.
        QTest::keyClick(&h.plot, Qt::Key_Escape);
        QCOMPARE(h.manager->current(), line);
        QCOMPARE(h.rowCount(), 1);

        h.choose(Code::REGULAR_RADIUS);
        h.press(h.pointPixel(1, 10));
        QPointer<Measurement> radius = h.manager->current();
        QCOMPARE(h.rowCount(), 2);
        // Escape on the unfinished radius tool deletes it and its row, leaving the line as the
        // only measurement.
        QTest::keyClick(&h.plot, Qt::Key_Escape);
        QVERIFY(!radius);
        QCOMPARE(h.rowCount(), 1);
        QCOMPARE(h.manager->measurements(), QList<Measurement *>{line});
    }

    void finishedLinesAndCirclesGetIntersectionPoints_data()
    {
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<bool>("lineFirst");
        QTest::addColumn<int>("pointsOnSecond");
        // A circle at (50,70) with radius 10 meets the line y = 70 at x = 40 and 60; centred at
        // (50,90), it lies 20 away and is missed.
        QTest::newRow("line, then crossing circle") << QPointF(50, 70) << true << 2;
        QTest::newRow("circle, then crossing line") << QPointF(50, 70) << false << 2;
        QTest::newRow("line missing the circle") << QPointF(50, 90) << true << 0;
    }
    void finishedLinesAndCirclesGetIntersectionPoints()
    {
        QFETCH(QPointF, centre);
        QFETCH(bool, lineFirst);
        QFETCH(int, pointsOnSecond);
        Factory f;
        f.circleCentre = centre;
        MeasurementHarness h(f.factory);
        const Code order[2] = {lineFirst ? Code::CLICK_HORIZONTAL_LINE : Code::CIRCUMF_AG,
                               lineFirst ? Code::CIRCUMF_AG : Code::CLICK_HORIZONTAL_LINE};
        for (Code code : order) {
            h.choose(code);
            h.click(h.pointPixel(1, 50)); // the line runs along trace 1, y = 70
        }
        QCOMPARE(h.manager->measurements().size(), 2);
        Measurement *second = h.manager->measurements().last();
        // Intersection points go only onto the tool finished second; the first keeps none.
        QCOMPARE(h.manager->measurements().first()->reperPoints().size(), 0);
        QCOMPARE(second->reperPoints().size(), pointsOnSecond);
        QSet<double> xs;
        for (ReperPoint *p : second->reperPoints()) {
            QVERIFY(p->isVisible());
            QCOMPARE(p->position().y(), 70.0);
            xs << p->position().x();
        }
        if (pointsOnSecond == 2)
            QCOMPARE(xs, (QSet<double>{40, 60}));
        // The controller holds as many points as the second tool, so each intersection is also
        // available for snapping.
        QCOMPARE(h.manager->controller()->points().size(), pointsOnSecond);
    }

    void parallelLinesGetNoPoint()
    {
        Factory f;
        MeasurementHarness h(f.factory);
        h.choose(Code::CLICK_HORIZONTAL_LINE);
        // Two horizontal lines at different heights are parallel, so the second one gets no reper
        // points.
        h.click(h.pointPixel(0, 10));
        h.click(h.pointPixel(0, 80));
        QCOMPARE(h.manager->measurements().size(), 2);
        QVERIFY(h.manager->measurements()[0]->value() != h.manager->measurements()[1]->value());
        QCOMPARE(h.manager->measurements()[1]->reperPoints().size(), 0);
    }

    void equidistantLineIsListedWithItsIntersections()
    {
        Factory f;
        // With the circle centred at y = 70.5 and radius 2, the equidistant line at 70 + 0.5
        // passes through the centre and crosses it at x = 48 and 52.
        f.circleCentre = QPointF(50, 70.5);
        f.circleRadius = 2;
        MeasurementHarness h(f.factory);
        h.choose(Code::CIRCUMF_AG);
        h.click(h.pixel(50, 50));
        h.choose(Code::CLICK_HORIZONTAL_LINE);
        h.click(h.pointPixel(1, 10)); // y = 70
        Measurement *model = h.manager->measurements().last();
        QCOMPARE(model->value(), 70.0);

        h.choose(Code::REGULAR_RADIUS);
        h.press(h.pointPixel(1, 30)); // an unfinished tool while the line is asked for
        QPointer<Measurement> unfinished = h.manager->current();
        QList<Measurement *> reported;
        connect(h.manager, &MeasurementsManager::measurementChanged, this,
                [&](Measurement *m) { reported << m; });

        // Adding the equidistant deletes the unfinished radius tool, and the new line becomes
        // current, finished and listed last.
        h.manager->addEquidistant(model->id(), Code::CLICK_HORIZONTAL_LINE, 0.5);
        QVERIFY(!unfinished);
        auto *line = qobject_cast<LineDouble *>(h.manager->current());
        QVERIFY(line);
        QVERIFY(line->isFinished());
        QCOMPARE(line->value(), 70.5);
        QCOMPARE(h.manager->measurements().last(), line);
        QVERIFY(h.row(line->id()));
        QCOMPARE(line->reperPoints().size(), 2); // through the circle's centre

        // Later mouse activity must report only measurements that are still listed, never the
        // deleted tool.
        h.move(h.pixel(20, 20), Qt::NoButton);
        h.click(h.pixel(30, 30));
        QVERIFY(!reported.isEmpty());
        for (Measurement *m : qAsConst(reported))
            QVERIFY(h.manager->measurements().contains(m));
    }

    void equidistantNeedsAListedLineOfThatCode()
    {
        Factory f;
        MeasurementHarness h(f.factory);
        h.choose(Code::CLICK_HORIZONTAL_LINE);
        h.click(h.pointPixel(1, 10));
        const int id = h.manager->measurements().first()->id();
        // A code that differs from the model line's and an id that is not listed each add nothing.
        h.manager->addEquidistant(id, Code::CLICK_VERTICAL_LINE, 1);
        h.manager->addEquidistant(id + 1000, Code::CLICK_HORIZONTAL_LINE, 1);
        QCOMPARE(h.manager->measurements().size(), 1);
    }

    void unlistedIdsChangeNothing()
    {
        Factory f;
        MeasurementHarness h(f.factory);
        h.choose(Code::CLICK_HORIZONTAL_LINE);
        h.click(h.pointPixel(1, 10));
        const int id = h.manager->measurements().first()->id();
        // An unknown id gives null, and deleting it leaves the list untouched.
        QVERIFY(!h.manager->measurement(id + 1));
        h.manager->deleteMeasurement(id + 1);
        QCOMPARE(h.manager->measurements().size(), 1);
        QCOMPARE(h.manager->measurement(id), h.manager->measurements().first());
    }

    void noTypeOrNoClassCreatesNothing()
    {
        Factory f;
        MeasurementHarness h(f.factory);
        h.press(h.pointPixel(1, 10)); // NONE
        QVERIFY(!h.manager->current());
        h.choose(Code::ERROR_PLANE); // no class given
        h.press(h.pointPixel(1, 10));
        QVERIFY(!h.manager->current());
        QVERIFY(h.manager->measurements().isEmpty());
    }

    void idsCountOnAcrossManagers()
    {
        Factory f;
        int firstId = 0;
        {
            MeasurementHarness h(f.factory);
            h.choose(Code::CLICK_HORIZONTAL_LINE);
            h.click(h.pointPixel(1, 10));
            firstId = h.manager->measurements().first()->id();
        }
        // A second harness, built after the first was destroyed, still hands out a larger id, so
        // ids do not restart per manager.
        MeasurementHarness h(f.factory);
        h.choose(Code::CLICK_HORIZONTAL_LINE);
        h.click(h.pointPixel(1, 10));
        QVERIFY(h.manager->measurements().first()->id() > firstId);
    }

    void lineToolPicksSnapPointsOtherToolsOnlySeeThem_data()
    {
        QTest::addColumn<Code>("chosen");
        QTest::addColumn<bool>("picked");
        QTest::newRow("horizontal line") << Code::CLICK_HORIZONTAL_LINE << true;
        QTest::newRow("radius") << Code::REGULAR_RADIUS << false;
    }
    void lineToolPicksSnapPointsOtherToolsOnlySeeThem()
    {
        QFETCH(Code, chosen);
        QFETCH(bool, picked);
        Factory f;
        f.circleCentre = QPointF(50, 50);
        f.circleRadius = 30;
        MeasurementHarness h(f.factory);
        h.choose(Code::CLICK_HORIZONTAL_LINE);
        h.click(h.pointPixel(0, 80)); // y = 36, away from both traces where it meets the circle
        h.choose(Code::CIRCUMF_AG);
        h.click(h.pixel(50, 50));
        Measurement *circle = h.manager->measurements().last();
        QCOMPARE(circle->reperPoints().size(), 2);
        ReperPoint *snap = circle->reperPoints().first();

        h.choose(chosen);
        const QPointF at = snap->position();
        // Hovering two pixels right and one down from the point still highlights it, whatever tool
        // is chosen.
        h.move(h.pixel(at.x(), at.y()) + QPoint(2, 1), Qt::NoButton);
        QVERIFY(snap->isHighlighted());
        h.move(h.pixel(at.x(), at.y()), Qt::NoButton); // the cursor lands on the point
        // Only the horizontal line tool marks the snap point's curve on the plot; the radius tool
        // merely highlights the point.
        QCOMPARE(h.plot.markedCurve() == snap->curve(), picked);
    }

    void deletedToolTakesItsSnapPointsAlong()
    {
        Factory f;
        MeasurementHarness h(f.factory);
        h.choose(Code::CLICK_HORIZONTAL_LINE);
        h.click(h.pointPixel(1, 10));
        h.choose(Code::CIRCUMF_AG);
        h.click(h.pixel(50, 50));
        Measurement *circle = h.manager->measurements().last();
        // The line at y = 70 and the default circle at (50,70) with radius 10 give two points.
        // Deleting the circle removes both from the controller and removes only the circle's row.
        QCOMPARE(h.manager->controller()->points().size(), 2);
        h.deleteMeasurement(circle->id());
        QVERIFY(h.manager->controller()->points().isEmpty());
        QCOMPARE(h.rowCount(), 1);
    }
};

ARDENTIX_TEST_MAIN(TestMeasurementsManager)
#include "tst_measurementsmanager.moc"
