// The contour window with its real drawing tools: the deviation-from-drawing button and
// the status bar follow the drawings loaded, refused and deleted.
#include "ComparePlaneDXF.h"
#include "ContourAnalysisWidget.h"
#include "ContourTrace.h"
#include "MeasurementsManager.h"
#include "ModalAnswer.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QStatusBar>

namespace {

// As a CAD program writes it: subclass markers, then the points.
QByteArray dxfLine(double x1, double y1, double x2, double y2)
{
    return "0\nLINE\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n" + QByteArray::number(x1) + "\n20\n"
        + QByteArray::number(y1) + "\n30\n0\n11\n" + QByteArray::number(x2) + "\n21\n" + QByteArray::number(y2)
        + "\n31\n0\n";
}

QByteArray drawing(const QByteArray &entities)
{
    return "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// A straight contour rising 0.5 mm over 10 mm, in µm.
AbstractTrace *tiltedTrace()
{
    QVector<double> x, z;
    for (int i = 0; i <= 100; ++i) {
        x << 100.0 * i;
        z << 100 + 5.0 * i;
    }
    auto *trace = new ContourTrace(CONTOUR);
    trace->clearPostProcessors();
    trace->setRawData({x, z});
    trace->recalculate();
    return trace;
}

} // namespace

class TestContourDrawingState : public QObject
{
    Q_OBJECT

private slots:
    void deviationButtonAndStatusFollowTheDrawings();
};

void TestContourDrawingState::deviationButtonAndStatusFollowTheDrawings()
{
    Settings::instance() = Settings();
    Settings::instance().axis_unit = 0;
    const QString empty = QDir::current().filePath(QStringLiteral("empty.dxf"));
    const QString part = QDir::current().filePath(QStringLiteral("part.dxf"));
    QVERIFY(TestEnvironment::writeFile(empty, drawing({})));
    QVERIFY(TestEnvironment::writeFile(part, drawing(dxfLine(0, 0.1, 10, 0.6))));

    ContourAnalysisWidget window;
    window.resize(1400, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    AbstractTrace *trace = tiltedTrace();
    window.setTraces({trace});
    delete trace;
    auto *action = window.findChild<QAction *>(QStringLiteral("actionDXF"));
    auto *importButton = window.findChild<QPushButton *>(QStringLiteral("pushButtonDXFPlane"));
    auto *deviationButton = window.findChild<QPushButton *>(QStringLiteral("pushButtonErrorPlane"));
    auto *status = window.findChild<QStatusBar *>(QStringLiteral("statusbar"));
    QVERIFY(action && importButton && deviationButton && status);
    MeasurementsManager *manager = window.measurementsManager;

    // As a user imports: the frame, the button, the file in the dialog.
    const auto import = [&](const QString &path) {
        if (!action->isChecked())
            action->trigger();
        QPointer<QTimer> answer = ModalAnswer::onModal<QFileDialog>(
            [path](QFileDialog *dialog) { ModalAnswer::typeFileName(dialog, path); });
        importButton->click();
        delete answer;
        return qobject_cast<ComparePlaneDXF *>(manager->current());
    };
    QVERIFY(!deviationButton->isEnabled());

    const ComparePlaneDXF *refused = import(empty);
    QVERIFY(refused && !refused->drawing());
    QTRY_COMPARE(status->currentMessage(), QStringLiteral("Чертёж не загружен: нет элементов"));
    QVERIFY(!deviationButton->isEnabled());

    ComparePlaneDXF *placed = import(part);
    QVERIFY(placed && placed->drawing());
    QTRY_COMPARE(status->currentMessage(), QStringLiteral("Чертёж загружен: part.dxf"));
    QVERIFY(deviationButton->isEnabled());

    // Accepted, the drawing stays through a later refusal and the deletion of its tool.
    placed->onShapeAccepted();
    QVERIFY(placed->isFinished());
    const ComparePlaneDXF *refusedAgain = import(empty);
    QVERIFY(refusedAgain && refusedAgain != placed && !refusedAgain->drawing());
    QTRY_COMPARE(status->currentMessage(), QStringLiteral("Чертёж не загружен: нет элементов"));
    QVERIFY(deviationButton->isEnabled());
    window.deleteMeasurement(refusedAgain->id());
    QVERIFY(manager->measurements().contains(placed));
    QVERIFY(deviationButton->isEnabled());

    window.deleteMeasurement(placed->id());
    QVERIFY(!deviationButton->isEnabled());
}

ARDENTIX_TEST_MAIN(TestContourDrawingState)
#include "tst_contouranalysiswidget_dxf.moc"
