// The contour window with its real drawing tools: the deviation-from-drawing button and
// the status bar follow the drawings loaded, refused and deleted; a drawing of a hundred
// thousand lines is loaded, accepted and deleted, one past the limit refused; a drawing of
// one straight line is handled like any other.
#include "ComparePlaneDXF.h"
#include "CompositeShape.h"
#include "ContourAnalysisWidget.h"
#include "ContourTrace.h"
#include "DrawingItem.h"
#include "DrawingShapes.h"
#include "DxfReader.h"
#include "MeasurementsManager.h"
#include "ModalAnswer.h"
#include "Plot.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>

#include <cmath>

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

// A contour in µm from the points (x, z) in mm.
AbstractTrace *contour(const QVector<QPointF> &points)
{
    QVector<double> x, z;
    for (const QPointF &p : points) {
        x << 1000 * p.x();
        z << 1000 * p.y();
    }
    auto *trace = new ContourTrace(CONTOUR);
    trace->clearPostProcessors();
    trace->setRawData({x, z});
    trace->recalculate();
    return trace;
}

// A straight contour rising 0.5 mm over 10 mm.
QVector<QPointF> tilted()
{
    QVector<QPointF> points;
    for (int i = 0; i <= 100; ++i)
        points << QPointF(0.1 * i, 0.1 + 0.005 * i);
    return points;
}

// The contour window in millimetres on one contour, imported into as a user does.
struct DrawingWindow
{
    explicit DrawingWindow(const QVector<QPointF> &points)
    {
        Settings::instance() = Settings();
        Settings::instance().axis_unit = 0;
        window.resize(1400, 900);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the window was not shown");
        AbstractTrace *trace = contour(points);
        window.setTraces({trace});
        delete trace;
        action = window.findChild<QAction *>(QStringLiteral("actionDXF"));
        importButton = window.findChild<QPushButton *>(QStringLiteral("pushButtonDXFPlane"));
        deviationButton = window.findChild<QPushButton *>(QStringLiteral("pushButtonErrorPlane"));
        status = window.findChild<QStatusBar *>(QStringLiteral("statusbar"));
        plot = window.findChild<Plot *>(QStringLiteral("plot"));
        manager = window.measurementsManager;
    }
    bool isValid() const { return action && importButton && deviationButton && status && plot; }

    // The frame, the button, the file in the dialog.
    ComparePlaneDXF *import(const QString &path)
    {
        if (!action->isChecked())
            action->trigger();
        QPointer<QTimer> answer = ModalAnswer::onModal<QFileDialog>(
            [path](QFileDialog *dialog) { ModalAnswer::typeFileName(dialog, path); });
        importButton->click();
        delete answer;
        return qobject_cast<ComparePlaneDXF *>(manager->current());
    }

    // The plot's items but the selection marker, which comes and goes with the tools.
    int drawnItems() const { return plot->itemCount() - (plot->selectionMarker() ? 1 : 0); }
    QPoint pixel(QPointF p) const
    {
        return QPointF(plot->xAxis->coordToPixel(p.x()), plot->yAxis->coordToPixel(p.y())).toPoint();
    }
    static QPoint centreOf(QCPItemPixmap *pixmap)
    {
        return ((pixmap->topLeft->pixelPosition() + pixmap->bottomRight->pixelPosition()) / 2).toPoint();
    }
    void send(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, pos, plot->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &event);
    }
    void drag(QPoint from, QPoint to)
    {
        send(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 3; ++i)
            send(QEvent::MouseMove, from + (to - from) * i / 3, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    void click(QPoint pos) { drag(pos, pos); }

    ContourAnalysisWidget window;
    QAction *action = nullptr;
    QPushButton *importButton = nullptr;
    QPushButton *deviationButton = nullptr;
    QStatusBar *status = nullptr;
    Plot *plot = nullptr;
    MeasurementsManager *manager = nullptr;
};

const DrawingItem *drawingOf(const ComparePlaneDXF *tool)
{
    const CompositeShape *shape = tool ? tool->drawing() : nullptr;
    return shape && shape->items().size() == 1 ? qobject_cast<DrawingItem *>(shape->items().first()) : nullptr;
}

} // namespace

class TestContourDrawingState : public QObject
{
    Q_OBJECT

private slots:
    void deviationButtonAndStatusFollowTheDrawings();
    void blockInsertedManyTimes_data();
    void blockInsertedManyTimes();
    void flatDrawingIsMovedTurnedAcceptedAndFitted();
};

void TestContourDrawingState::deviationButtonAndStatusFollowTheDrawings()
{
    const QString empty = QDir::current().filePath(QStringLiteral("empty.dxf"));
    const QString part = QDir::current().filePath(QStringLiteral("part.dxf"));
    QVERIFY(TestEnvironment::writeFile(empty, drawing({})));
    QVERIFY(TestEnvironment::writeFile(part, drawing(dxfLine(0, 0.1, 10, 0.6))));

    DrawingWindow w(tilted());
    QVERIFY(w.isValid());
    QStatusBar *status = w.status;
    QPushButton *deviationButton = w.deviationButton;
    QVERIFY(!deviationButton->isEnabled());

    const ComparePlaneDXF *refused = w.import(empty);
    QVERIFY(refused && !refused->drawing());
    QTRY_COMPARE(status->currentMessage(), QStringLiteral("Чертёж не загружен: нет элементов"));
    QVERIFY(!deviationButton->isEnabled());

    ComparePlaneDXF *placed = w.import(part);
    QVERIFY(placed && placed->drawing());
    QTRY_COMPARE(status->currentMessage(), QStringLiteral("Чертёж загружен: part.dxf"));
    QVERIFY(deviationButton->isEnabled());

    // Accepted, the drawing stays through a later refusal and the deletion of its tool.
    placed->onShapeAccepted();
    QVERIFY(placed->isFinished());
    const ComparePlaneDXF *refusedAgain = w.import(empty);
    QVERIFY(refusedAgain && refusedAgain != placed && !refusedAgain->drawing());
    QTRY_COMPARE(status->currentMessage(), QStringLiteral("Чертёж не загружен: нет элементов"));
    QVERIFY(deviationButton->isEnabled());
    w.window.deleteMeasurement(refusedAgain->id());
    QVERIFY(w.manager->measurements().contains(placed));
    QVERIFY(deviationButton->isEnabled());

    w.window.deleteMeasurement(placed->id());
    QVERIFY(!deviationButton->isEnabled());
}

void TestContourDrawingState::blockInsertedManyTimes_data()
{
    QTest::addColumn<int>("inserts");
    QTest::newRow("99600 lines") << 249;
    QTest::newRow("100400 lines, over the limit") << 251;
}

// A small file that draws a whole hatching: one block of 400 LINEs inserted many times.
void TestContourDrawingState::blockInsertedManyTimes()
{
    QFETCH(int, inserts);
    QByteArray lines;
    for (int i = 0; i < 400; ++i)
        lines += dxfLine(i * 0.025, 0, i * 0.025 + 0.02, 0.05);
    QByteArray text = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nHATCH\n70\n0\n10\n0\n20\n0\n30\n0\n" + lines
        + "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int k = 0; k < inserts; ++k)
        text += "0\nINSERT\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockReference\n2\nHATCH\n10\n0\n20\n"
            + QByteArray::number(k * 0.004) + "\n30\n0\n";
    text += "0\nENDSEC\n0\nEOF\n";
    const QString path = QDir::current().filePath(QStringLiteral("hatching.dxf"));
    QVERIFY(TestEnvironment::writeFile(path, text));

    // A short contour keeps the fit's work small: it weighs every point against every line.
    DrawingWindow w({{0, 0.5}, {2.5, 0.6}, {5, 0.7}, {7.5, 0.6}, {10, 0.5}});
    QVERIFY(w.isValid());
    const int items = w.drawnItems();
    ComparePlaneDXF *tool = w.import(path);
    QVERIFY(tool);
    if (inserts * 400 > DxfReader::maxItems) {
        QVERIFY(!tool->drawing());
        QTRY_COMPARE(w.status->currentMessage(), QStringLiteral("Чертёж не загружен: больше 100000 элементов"));
    } else {
        const DrawingItem *drawing = drawingOf(tool);
        QVERIFY(drawing);
        QCOMPARE(drawing->size(), inserts * 400);
        QTRY_COMPARE(w.status->currentMessage(), QStringLiteral("Чертёж загружен: hatching.dxf"));
        w.click(w.centreOf(tool->drawing()->acceptButton()));
        QVERIFY(tool->isFinished());
    }
    w.window.deleteMeasurement(tool->id());
    QVERIFY(!w.manager->measurements().contains(tool));
    QCOMPARE(w.drawnItems(), items);
}

// One horizontal LINE: its frame has no height, and it is still taken, turned and fitted.
void TestContourDrawingState::flatDrawingIsMovedTurnedAcceptedAndFitted()
{
    const QString path = QDir::current().filePath(QStringLiteral("flat.dxf"));
    QVERIFY(TestEnvironment::writeFile(path, drawing(dxfLine(-1, 0.25, 6, 0.25))));
    QVector<QPointF> points;
    for (int i = 0; i <= 50; ++i)
        points << QPointF(0.1 * i, 0.5);
    DrawingWindow w(points);
    QVERIFY(w.isValid());
    w.plot->xAxis->setRange(-2, 8);
    w.plot->yAxis->setRange(-0.5, 1.5);
    w.plot->replot();

    ComparePlaneDXF *tool = w.import(path);
    const DrawingItem *drawing = drawingOf(tool);
    QVERIFY(drawing);
    CompositeShape *shape = tool->drawing();

    // Taken by the line itself, off the middle where the rotate handle stands, and moved
    // down.
    const QPoint onLine = w.pixel({0.5, 0.25});
    w.drag(onLine, onLine + QPoint(0, 60));
    QVERIFY(shape->isSelected());
    const double moved = drawing->pieces()[0].p1.y();
    QVERIFY2(moved < 0.15, qPrintable(QString::number(moved)));
    QCOMPARE(drawing->pieces()[0].p2.y(), moved);

    // Turned by its handle above the line.
    const QPoint handle = w.centreOf(shape->rotateHandle());
    w.drag(handle, handle + QPoint(2, 0));
    QVERIFY2(shape->angle() < -0.01, qPrintable(QString::number(shape->angle())));
    QVERIFY(std::abs(drawing->pieces()[0].p1.y() - drawing->pieces()[0].p2.y()) > 0.1);

    // Accepted by its button and fitted onto the contour.
    w.click(w.centreOf(shape->acceptButton()));
    QVERIFY(tool->isFinished());
    QCPCurve *curve = w.plot->curve(0);
    QVERIFY(curve && curve->data()->size() == points.size());
    for (const QCPCurveData &p : *curve->data())
        QVERIFY2(distanceToDrawing(w.plot, p.key, p.value) < 0.005, qPrintable(QString::number(p.key)));
    QVERIFY(std::abs(shape->angle()) < 0.005);
}

ARDENTIX_TEST_MAIN(TestContourDrawingState)
#include "tst_contouranalysiswidget_dxf.moc"
