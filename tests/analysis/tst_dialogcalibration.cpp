/*
 * Checks how the calibration dialog closes and where an edit goes. Escape on an untouched dialog
 * closes it with no question. An edit brings up a save question, and "Не сохранять" puts the value
 * back both in memory and in the settings file. Escape first cancels a tool in progress and only
 * then closes the dialog. A spin-box edit reaches Settings but not the trace given to the window.
 * Because exec() blocks until the dialog ends, each test drives it from zero-delay timers queued
 * before the call, with a 5 s timer that ends it with done(-1).
 */
#include "CalibrationToolsWidget.h"
#include "ContourAnalysisWidget.h"
#include "ContourTrace.h"
#include "DialogCalibration.h"
#include "Measurement.h"
#include "MeasurementsManager.h"
#include "Plot.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

#include <functional>
#include <memory>

namespace {

// Builds 201 points with x from 0 to 10000 in steps of 50 and z a sine of amplitude 100 over i/10.
// The caller owns the trace, so the tests hold it in a unique_ptr.
AbstractTrace *contourTrace()
{
    auto *trace = new ContourTrace(CONTOUR);
    QVector<double> x, z;
    for (int i = 0; i <= 200; ++i) {
        x << i * 50.0;
        z << 100.0 * std::sin(i / 10.0);
    }
    trace->setRawData({x, z});
    trace->recalculate();
    return trace;
}

// Runs the dialog; `act` runs inside the modal run, then Escape; `answer` answers the
// message box when one opens. Returns whether a box was asked.
bool closeWithEscape(DialogCalibration *dialog, const std::function<void()> &act, QMessageBox::StandardButton answer)
{
    // asked turns true only in the nested timer, and only when a QMessageBox is the active modal
    // widget. If no box opens, it stays false.
    bool asked = false;
    // Serves as the context of every timer here. It is destroyed on return, so any timer still
    // pending, such as the 5 s guard, is dropped and never touches the dialog afterwards.
    QObject scope;
    QTimer::singleShot(0, &scope, [&] {
        act();
        // Queued before the Escape, so that if Escape opens the box this timer runs inside the
        // box's own modal loop, while keyClick is still on the stack.
        QTimer::singleShot(0, &scope, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                asked = true;
                QCOMPARE(box->text(), QStringLiteral("Данные калибровки не сохранены"));
                QCOMPARE(box->button(QMessageBox::Save)->text(), QStringLiteral("Сохранить"));
                QCOMPARE(box->button(QMessageBox::Cancel)->text(), QStringLiteral("Не сохранять"));
                // The click ends the box's modal loop and lets the Escape handling go on to close
                // or keep the dialog.
                box->button(answer)->click();
            }
        });
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // Guard against a hang: if Escape never closes the dialog, done(-1) ends exec() after 5 s, so
    // a failing test returns instead of blocking.
    QTimer::singleShot(5000, &scope, [dialog] { dialog->done(-1); });
    dialog->exec();
    return asked;
}

} // namespace

class TestDialogCalibration : public QObject
{
    Q_OBJECT

private slots:
    // Resets the settings and saves known values, so that both memory and the file on disk start
    // from a radius of 20 and a coefficient of 0 that later checks compare against.
    void init()
    {
        Settings &s = Settings::instance();
        s = Settings();
        s.tool_head_radius_down = 20;
        s.displacement_coefficient = 0;
        s.save();
    }

    void untouchedClosesSilently()
    {
        QWidget opener;
        std::unique_ptr<AbstractTrace> trace(contourTrace());
        std::unique_ptr<DialogCalibration> dialog(DialogCalibration::create(&opener));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Калибровка"));
        dialog->show();
        dialog->analysisWidget()->setTraces({trace.get()});
        // An empty act leaves everything untouched. The Cancel answer is never used, because no
        // box is expected.
        QVERIFY(!closeWithEscape(dialog.get(), [] {}, QMessageBox::Cancel));
        QVERIFY(!dialog->isVisible());
    }

    void anEditAsksAndNotSavingRestoresTheValues()
    {
        QWidget opener;
        std::unique_ptr<AbstractTrace> trace(contourTrace());
        std::unique_ptr<DialogCalibration> dialog(DialogCalibration::create(&opener));
        dialog->show();
        dialog->analysisWidget()->setTraces({trace.get()});
        // Read before the edit, so that after "Не сохранять" the file can be compared byte for
        // byte with what it held before.
        const QByteArray file = TestEnvironment::readFile(TestEnvironment::settingsPath());
        auto *box = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("downHeadRadiusSpinBox"));
        QVERIFY(box && !box->isHidden());
        // Setting 33 is the edit. Cancel is the button that closeWithEscape checks is labelled "Не
        // сохранять".
        QVERIFY(closeWithEscape(dialog.get(), [box] { box->setValue(33); }, QMessageBox::Cancel));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(Settings::instance().tool_head_radius_down, 20.0);
        QCOMPARE(TestEnvironment::readFile(TestEnvironment::settingsPath()), file);
    }

    // Escape as the keyboard delivers it, through the window and its shortcuts: first it
    // cancels the tool in progress, then it closes the dialog.
    void escapeCancelsAToolInProgressThenCloses()
    {
        QWidget opener;
        std::unique_ptr<AbstractTrace> trace(contourTrace());
        std::unique_ptr<DialogCalibration> dialog(DialogCalibration::create(&opener));
        dialog->show();
        dialog->analysisWidget()->setTraces({trace.get()});
        MeasurementsManager *manager = dialog->analysisWidget()->measurementsManager;
        auto *plot = dialog->findChild<Plot *>(QStringLiteral("plot"));
        QVERIFY(plot);
        // The QPointer turns null when the tool object is deleted, which is how its cancellation
        // is seen.
        QPointer<Measurement> tool;
        bool cancelledOnly = false;
        QObject scope;
        QTimer::singleShot(0, &scope, [&] {
            // Escape is sent through the window handle and its shortcuts, so the dialog must be
            // the active window first. If it never becomes active, the lambda returns and
            // cancelledOnly stays false.
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog.get()))
                return;
            manager->setMeasurementType(E_MEASUREMENTS::HORIZONTAL_DISTANCE);
            // With the horizontal-distance type chosen, a click at the plot centre starts a tool.
            // It must exist and be unfinished, so the first Escape has something to cancel.
            QTest::mouseClick(plot, Qt::LeftButton, {}, plot->axisRect()->rect().center());
            tool = manager->current();
            if (!tool || tool->isFinished())
                return;
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
            // Read between the two Escapes: the tool must be gone while the dialog is still shown.
            cancelledOnly = tool.isNull() && dialog->isVisible();
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
        });
        QTimer::singleShot(5000, &scope, [&] { dialog->done(-1); });
        const int result = dialog->exec();
        QVERIFY(cancelledOnly);
        // Rejected comes from the second Escape. The guard's done(-1) would give -1 and fail this
        // check.
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(!dialog->isVisible());
    }

    void anEditReachesTheWindowsCopyOnly()
    {
        QWidget opener;
        std::unique_ptr<AbstractTrace> trace(contourTrace());
        std::unique_ptr<DialogCalibration> dialog(DialogCalibration::create(&opener));
        dialog->show();
        dialog->analysisWidget()->setTraces({trace.get()});
        auto *panel = dialog->findChild<CalibrationToolsWidget *>();
        QVERIFY(panel && panel->isVisible());
        // The trace handed to setTraces keeps 0.0 while Settings takes 2.5, and the panel reports
        // itself unsaved.
        dialog->findChild<QDoubleSpinBox *>(QStringLiteral("displacementCoefficientSpinBox"))->setValue(2.5);
        QCOMPARE(static_cast<ContourTrace *>(trace.get())->displacement_coefficient, 0.0);
        QCOMPARE(Settings::instance().displacement_coefficient, 2.5);
        QVERIFY(!panel->saved());
    }
};

ARDENTIX_TEST_MAIN(TestDialogCalibration)
#include "tst_dialogcalibration.moc"
