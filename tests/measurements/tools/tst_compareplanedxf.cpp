/*
 * Tests the tool that overlays a DXF drawing on a profile and fits it to the profile. Helpers
 * write DXF text to files in the current directory, either the land, flank and land outline,
 * optionally turned and moved, or broken and oversized files. DrawingWindow builds the matching
 * profile trace in display unit k and opens the tool by answering its file dialog from a queued
 * timer. The tests check several things: the fit after the accept button, the per-plot registry of
 * drawings (drawingShapes, distanceToDrawing, addDrawingShape, removeDrawingShape), status and log
 * texts for bad files, and deleting the tool or closing the window while the modal search runs.
 * cleanup() resets axis_unit after every test.
 */
#include "ComparePlaneDXF.h"
#include "CompositeShape.h"
#include "DrawingItem.h"
#include "DrawingShapes.h"
#include "DxfReader.h"
#include "DxfTestFiles.h"
#include "Logger.h"
#include "MeasurementHarness.h"
#include "ModalAnswer.h"
#include "QCPItemArc.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <cmath>
#include <functional>

using Code = E_MEASUREMENTS;

namespace {

constexpr double pi = 3.14159265358979323846;

// Land z = 0 from x = 0 to 4 mm, a 45-degree flank up to (5, 1), land z = 1 to x = 9.
const QVector<QPointF> outline{{0, 0}, {4, 0}, {5, 1}, {9, 1}};

// Turns p counter-clockwise by angle (in radians) about origin. Example: (5, 1) about (4.5, 0.5)
// by 90 degrees becomes (4, 1).
QPointF turned(QPointF p, QPointF origin, double angle)
{
    const QPointF r = p - origin;
    return origin + QPointF(r.x() * std::cos(angle) - r.y() * std::sin(angle),
                            r.x() * std::sin(angle) + r.y() * std::cos(angle));
}

// The outline as DXF lines (millimetres), turned about its middle and moved.
QByteArray outlineDrawing(QPointF offset = {}, double degrees = 0)
{
    // Each consecutive pair of outline points becomes one DXF line, three in all. Each line is
    // turned about (4.5, 0.5) before the offset is added.
    QByteArray lines;
    for (int i = 0; i + 1 < outline.size(); ++i) {
        const QPointF a = turned(outline[i], {4.5, 0.5}, degrees * pi / 180) + offset;
        const QPointF b = turned(outline[i + 1], {4.5, 0.5}, degrees * pi / 180) + offset;
        lines += DxfTestFiles::line(a.x(), a.y(), b.x(), b.y());
    }
    return DxfTestFiles::drawing(lines);
}

// A drawing as a DXF library wrote it.
QByteArray fixture(const QString &name)
{
    // DXF_FIXTURES_DIR is a string literal macro joined to the name. An unreadable file gives an
    // empty array.
    QFile file(QStringLiteral(DXF_FIXTURES_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString writeDrawing(const QString &name, const QByteArray &text)
{
    // On a failed write the empty path makes answerFileDialog cancel the dialog.
    const QString path = QDir::current().filePath(name);
    return DxfTestFiles::write(path, text) ? path : QString();
}

// Picks the file in the open dialog as soon as it shows, or cancels it for an empty path.
void answerFileDialog(const QString &path)
{
    // Runs once the modal file dialog's loop turns. If no QFileDialog is modal by then, nothing
    // happens.
    QTimer::singleShot(0, [path] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        ModalAnswer::typeFileName(dialog, path);
    });
}

MeasurementFactory drawingFactory()
{
    // Holds only the drawing tool, which needs the window as well as the plot.
    MeasurementFactory factory;
    factory.add(Code::COMPARE_PLANE_DXF,
                [](const ToolArguments &a) { return new ComparePlaneDXF(a.window, a.plot); });
    return factory;
}

// A contour window whose first trace is the land, flank and land profile in 1 µm steps,
// in the display unit k (one millimetre).
struct DrawingWindow : MeasurementHarness
{
    // 9001 samples with y = clamp(x - 4, 0, 1) trace the outline exactly, scaled by k. The second
    // trace is hidden so that the drawing is fitted to one profile only.
    explicit DrawingWindow(double k) : MeasurementHarness(drawingFactory()), k(k)
    {
        QVector<double> x, y;
        for (int i = 0; i <= 9000; ++i) {
            x << i / 1000.0 * k;
            y << std::clamp(i / 1000.0 - 4, 0.0, 1.0) * k;
        }
        traces[0]->setData(x, y);
        traces[1]->setVisible(false);
        plot.xAxis->setRange(-1 * k, 13 * k);
        plot.yAxis->setRange(-3 * k, 4 * k);
        plot.replot();
    }

    ComparePlaneDXF *open(const QString &path)
    {
        // Queued before choose(), which opens the file dialog modally.
        answerFileDialog(path);
        choose(Code::COMPARE_PLANE_DXF);
        // Null if the current tool is not a ComparePlaneDXF, for example when loading failed to
        // create one.
        return qobject_cast<ComparePlaneDXF *>(manager->current());
    }

    // A left click on the drawing's accept button.
    void accept(ComparePlaneDXF *tool)
    {
        QCPItemPixmap *button = tool->drawing()->acceptButton();
        // Clicks the middle of the accept button's pixmap, in plot coordinates.
        click(pixel((button->topLeft->coords() + button->bottomRight->coords()) / 2));
    }

    QPoint pixel(QPointF p) const { return MeasurementPlotFixture::pixel(p.x(), p.y()); }

    double k;
};

// Line ends of a drawing in millimetres.
QVector<QPointF> vertices(const CompositeShape *shape, double k)
{
    // Only line pieces are kept, as p1 then p2 in item and piece order, divided by k to get
    // millimetres. The result lines up pair by pair with outlineVertices().
    QVector<QPointF> result;
    for (QCPAbstractItem *item : shape->items())
        if (auto *drawing = qobject_cast<DrawingItem *>(item))
            for (const DrawingItem::Piece &piece : drawing->pieces())
                if (piece.kind == DrawingItem::Piece::Line)
                    result << piece.p1 / k << piece.p2 / k;
    return result;
}

QVector<QPointF> outlineVertices()
{
    QVector<QPointF> result;
    for (int i = 0; i + 1 < outline.size(); ++i)
        result << outline[i] << outline[i + 1];
    return result;
}

// Compares point by point, so the order matters. A size mismatch gives infinity, which fails any
// "below" bound.
double largestError(const QVector<QPointF> &a, const QVector<QPointF> &b)
{
    if (a.size() != b.size())
        return qInf();
    double largest = 0;
    for (int i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::hypot(a[i].x() - b[i].x(), a[i].y() - b[i].y()));
    return largest;
}

int unitOf(double k)
{
    // Maps k = 1 to unit 0, k = 1000 to unit 1 and anything else to unit 2.
    return k == 1 ? 0 : k == 1000 ? 1 : 2;
}

} // namespace

class TestComparePlaneDxf : public QObject
{
    Q_OBJECT

private slots:
    // Tests change axis_unit, and the Settings instance is shared across tests.
    void cleanup() { Settings::instance().axis_unit = 0; }

    void acceptedDrawingIsFittedToTheProfile_data()
    {
        QTest::addColumn<double>("k");
        QTest::newRow("mm") << 1.0;
        QTest::newRow("µm") << 1000.0;
    }
    void acceptedDrawingIsFittedToTheProfile()
    {
        QFETCH(double, k);
        // The unit is set before the window is built, so the tool works in the same unit as the
        // trace.
        Settings::instance().axis_unit = unitOf(k);
        DrawingWindow w(k);
        // Moved by (0.3, -0.2) and turned 2 degrees. The offset alone is about 0.36 mm, so the
        // starting error is above 0.2 mm.
        const QString path = writeDrawing(QStringLiteral("moved.dxf"), outlineDrawing({0.3, -0.2}, 2));
        ComparePlaneDXF *tool = w.open(path);
        QVERIFY(tool && tool->drawing());
        QVERIFY(largestError(vertices(tool->drawing(), k), outlineVertices()) > 0.2);
        QSignalSpy finished(tool, &Measurement::measurementFinished);

        QElapsedTimer clock;
        clock.start();
        w.accept(tool);
        // The time is only logged, not asserted.
        qInfo("accept to finish: %lld ms", clock.elapsed());

        QCOMPARE(finished.count(), 1);
        QVERIFY(tool->isFinished());
        const double error = largestError(vertices(tool->drawing(), k), outlineVertices());
        // After accepting, every line end must be within 10 µm of the outline.
        QVERIFY2(error < 0.010, qPrintable(QStringLiteral("%1 mm off").arg(error)));
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(w.manager->measurements().size(), 1);
        QCOMPARE(tool->valueText(), QString());
    }

    void matchingDrawingStays()
    {
        DrawingWindow w(1);
        // A drawing that already matches the profile must not be moved by the search.
        ComparePlaneDXF *tool = w.open(writeDrawing(QStringLiteral("exact.dxf"), outlineDrawing()));
        QVERIFY(tool && tool->drawing());
        w.accept(tool);
        QVERIFY(tool->isFinished());
        QVERIFY(largestError(vertices(tool->drawing(), 1), outlineVertices()) < 1e-12);
    }

    void drawingsOfOneWindowDoNotMoveAnother()
    {
        // The second window has the drawing exactly on its profile; were drawings shared,
        // the first window's cost would already be near zero and its drawing stay off.
        DrawingWindow first(1);
        DrawingWindow second(1);
        // The exact drawing is opened first, in the second window, so any sharing would already be
        // in place when the first window searches.
        ComparePlaneDXF *exact = second.open(writeDrawing(QStringLiteral("exact.dxf"), outlineDrawing()));
        ComparePlaneDXF *moved = first.open(writeDrawing(QStringLiteral("moved.dxf"), outlineDrawing({0.3, -0.2}, 2)));
        QVERIFY(exact && exact->drawing() && moved && moved->drawing());
        QCOMPARE(drawingShapes(&first.plot), QVector<CompositeShape *>{moved->drawing()});
        QCOMPARE(drawingShapes(&second.plot), QVector<CompositeShape *>{exact->drawing()});
        // (2, 0) lies on the land of the exact drawing, while the moved drawing is more than 0.1
        // away from it.
        QVERIFY(std::abs(distanceToDrawing(&second.plot, 2, 0)) < 1e-12);
        QVERIFY(distanceToDrawing(&first.plot, 2, 0) > 0.1);

        first.accept(moved);
        QVERIFY(largestError(vertices(moved->drawing(), 1), outlineVertices()) < 0.010);
        QVERIFY(largestError(vertices(exact->drawing(), 1), outlineVertices()) < 1e-12);
    }

    void drawingsOfOneWindowCombine()
    {
        DrawingWindow w(1);
        auto *a = new CompositeShape(&w.plot);
        auto *b = new CompositeShape(&w.plot);
        auto *line = new QCPItemLine(&w.plot);
        line->start->setCoords(0, 5);
        line->end->setCoords(10, 5);
        // A quarter circle of radius 1 about (20, 0), from 0 to 90 degrees.
        auto *arc = new QCPItemArc(&w.plot);
        arc->topLeft->setCoords(19, 1);
        arc->bottomRight->setCoords(21, -1);
        arc->spanAngle = 1440;
        a->addItems({line});
        b->addItems({arc});
        // With no drawing registered on the plot the distance is 1e50.
        QCOMPARE(distanceToDrawing(&w.plot, 2, 0), 1e50);
        addDrawingShape(&w.plot, a);
        addDrawingShape(&w.plot, b);
        // (2, 3) is 2 below the line y = 5, so the squared distance is 4. (22, 1) is sqrt(5) from
        // the arc's centre, which is sqrt(5) - 1 from the arc.
        QCOMPARE(squaredDistanceToDrawing(&w.plot, 2, 3), 4.0);
        QCOMPARE(squaredDistanceToDrawing(&w.plot, 22, 1), std::pow(std::sqrt(5.0) - 1, 2));
        // (21, -1) lies below the quarter arc, so its nearest point is the arc's end (21, 0), at
        // distance 1. A full circle would be closer.
        QCOMPARE(squaredDistanceToDrawing(&w.plot, 21, -1), 1.0);
        removeDrawingShape(&w.plot, a);
        // With only the arc left, the nearest point to (2, 3) is the arc's other end (20, 1),
        // giving 18² + 2².
        QCOMPARE(squaredDistanceToDrawing(&w.plot, 2, 3), 18.0 * 18 + 2 * 2);
        delete b;
        // Deleting a shape takes it out of the plot's registry.
        QCOMPARE(drawingShapes(&w.plot), QVector<CompositeShape *>());
        removeDrawingShape(&w.plot, b);
        delete a;
    }

    void badFilesLeaveNoDrawing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QByteArray many;
        // One line more than maxItems.
        for (int i = 0; i <= DxfReader::maxItems; ++i)
            many += DxfTestFiles::line(i, 0, i, 1);
        QTest::newRow("empty") << QByteArray() << QStringLiteral("нет элементов");
        QTest::newRow("binary") << fixture("binary_R12.dxf")
                                << QStringLiteral("двоичный DXF не поддерживается: сохраните чертёж как текстовый DXF");
        QTest::newRow("nothing readable")
            << fixture("nothing_readable_R2018.dxf")
            << QStringLiteral("нет элементов для сравнения (не прочитано: 1 × REGION, 2 × 3DSOLID; "
                              "надписи, размеры и другие обозначения: 1)");
        QTest::newRow("only on a frozen layer")
            << DxfTestFiles::section("TABLES", DxfTestFiles::pairs({{0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "AUX"},
                                                                    {70, "1"}, {62, "7"}, {0, "ENDTAB"}}))
                   + DxfTestFiles::drawing(DxfTestFiles::line(0, 0, 1, 1, "AUX"))
            << QStringLiteral("нет элементов для сравнения (на выключенных и замороженных слоях: 1)");
        QTest::newRow("block in itself")
            << DxfTestFiles::drawing(DxfTestFiles::insert("A", 0, 0),
                                     DxfTestFiles::block("A", 0, 0, DxfTestFiles::insert("A", 1, 1)))
            << QStringLiteral("блок «A» вставлен сам в себя");
        QTest::newRow("100 001 items") << DxfTestFiles::drawing(many) << QStringLiteral("больше 100000 элементов");
        // The content is empty here. The test enlarges the file past maxFileSize because the
        // reason mentions 64.
        QTest::newRow("64 MiB and a byte") << QByteArray() << QStringLiteral("файл больше 64 МБ");
        // Broken files say what is wrong with the file, not with the drawing.
        const QByteArray line = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n1.5\n20\n0\n11\n2\n21\n0\n0\nENDSEC\n0\nEOF\n";
        QTest::newRow("decimal comma") << QByteArray(line).replace("1.5", "1,5")
                                       << QStringLiteral("файл повреждён: в строке 10 «1,5» вместо числа");
        QTest::newRow("blank code line") << QByteArray(line).replace("\n20\n", "\n\n")
                                         << QStringLiteral("файл повреждён: в строке 11 пустая строка вместо кода группы");
        QTest::newRow("cut off") << line.left(line.indexOf("21\n"))
                                 << QStringLiteral("файл обрывается на строке 14, раздел ENTITIES не закончен");
        // The explicit size keeps the embedded zero bytes.
        QTest::newRow("DWG") << QByteArray("AC1027\0\0\0\x01", 10)
                             << QStringLiteral("это чертёж DWG, а не DXF: сохраните его в CAD-программе как DXF");
        QTest::newRow("not DXF") << QByteArray("\xFF\xFE" "0\0\n\0", 6) << QStringLiteral("файл не является текстовым чертежом DXF");
        // An insert with row and column counts of 32767 each is rejected for the number of copies,
        // even though the block is empty.
        QTest::newRow("copies of an empty block")
            << DxfTestFiles::drawing(DxfTestFiles::pairs({{0, "INSERT"}, {2, "E"}, {10, "0"}, {20, "0"}, {70, "32767"},
                                                          {71, "32767"}, {44, "1"}, {45, "1"}}),
                                     DxfTestFiles::block("E", 0, 0, {}))
            << QStringLiteral("блоки вставлены больше 100000 раз");
    }
    void badFilesLeaveNoDrawing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QString path = writeDrawing(QStringLiteral("bad.dxf"), content);
        // Resizing extends the file to one byte more than maxFileSize.
        if (reason.contains(QStringLiteral("64"))) {
            QFile file(path);
            QVERIFY(file.resize(DxfReader::maxFileSize + 1));
        }
        DrawingWindow w(1);
        // Counted before loading, so that a failed load must leave no items behind.
        const int items = w.plot.itemCount();
        QSignalSpy status(w.manager, &MeasurementsManager::statusText);
        ComparePlaneDXF *tool = w.open(path);
        QVERIFY(tool);
        QVERIFY(!tool->drawing());
        // The status may arrive only after the event loop turns, so QTRY waits for it.
        QTRY_COMPARE(status.count(), 1);
        QCOMPARE(status[0][0].toString(), QStringLiteral("Чертёж не загружен: ") + reason);
        QCOMPARE(w.plot.itemCount(), items);
        QCOMPARE(tool->valueText(), QString());
    }

    // In the status line and the log, what was left out by kind; an R12 file as any other.
    void statusNamesWhatWasLeftOut_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<QString>("status");
        // The last column is the expected number of pieces in the drawing's first DrawingItem.
        QTest::newRow("R12") << "basic_R12.dxf" << fixture("basic_R12.dxf") << 5
                             << QStringLiteral("Чертёж загружен: basic_R12.dxf");
        QTest::newRow("entities not read")
            << "unread_R2018.dxf" << fixture("unread_R2018.dxf") << 1
            << QStringLiteral("Чертёж загружен: unread_R2018.dxf (не прочитано: 2 × 3DFACE, 1 × POLYLINE (сеть), "
                              "1 × SOLID, 1 × XLINE, других элементов: 5)");
        // The last line stands after the inner section's end, outside every section.
        using DxfTestFiles::pairs;
        // The inner section's ENDSEC closes reading. Its line and the one before it are read,
        // giving 2 pieces, while the line after it is reported as outside every section.
        QTest::newRow("a line outside every section")
            << "nested.dxf"
            << pairs({{0, "SECTION"}, {2, "ENTITIES"}}) + DxfTestFiles::line(0, 0, 1, 0)
                   + DxfTestFiles::section("ENTITIES", DxfTestFiles::line(0, 1, 1, 1)) + DxfTestFiles::line(0, 2, 1, 2)
                   + pairs({{0, "ENDSEC"}, {0, "EOF"}})
            << 2 << QStringLiteral("Чертёж загружен: nested.dxf (не прочитано: 1 × LINE (вне раздела))");
    }
    void statusNamesWhatWasLeftOut()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, pieces);
        QFETCH(QString, status);
        DrawingWindow w(1);
        QSignalSpy texts(w.manager, &MeasurementsManager::statusText);
        ComparePlaneDXF *tool = w.open(writeDrawing(name, content));
        QVERIFY(tool && tool->drawing());
        QCOMPARE(qobject_cast<DrawingItem *>(tool->drawing()->items().first())->size(), pieces);
        QTRY_COMPARE(texts.count(), 1);
        QCOMPARE(texts[0][0].toString(), status);
        // Reads what the logger has written to its file so far.
        const QString log = QString::fromUtf8(TestEnvironment::readFile(QString::fromStdString(logger.fileName())));
        // The log names what the status does, for this file.
        const QString said = QStringLiteral(" (не прочитано: ");
        const int at = status.indexOf(said);
        // The omitted text is the part of the status after " (не прочитано: ", without the closing
        // bracket. It is empty when the status has no such part.
        const QString omitted = at < 0 ? QString() : status.mid(at + said.size()).chopped(1);
        // The log must name the omitted entities for this file exactly when the status does.
        QCOMPARE(log.contains(name + QStringLiteral(": entities not read: ") + omitted), !omitted.isEmpty());
    }

    void unopenableFilesAreNamed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << QStringLiteral("missing.dxf");
        QTest::newRow("folder") << QStringLiteral("folder.dxf");
    }
    void unopenableFilesAreNamed()
    {
        // The open dialog offers only existing files: the file goes after it was picked.
        QFETCH(QString, path);
        // A directory named folder.dxf makes opening fail even though the path exists. loadDrawing
        // is called directly, because the dialog would not offer either path.
        QDir().mkpath(QStringLiteral("folder.dxf"));
        Plot plot;
        DxfReader reader(&plot);
        QCOMPARE(ComparePlaneDXF::loadDrawing(reader, path, 1), QStringLiteral("файл не открывается"));
        QCOMPARE(plot.itemCount(), 0);
    }

    void cancelledDialogLeavesAnInertTool()
    {
        DrawingWindow w(1);
        const int items = w.plot.itemCount();
        QSignalSpy status(w.manager, &MeasurementsManager::statusText);
        // An empty path makes the queued answer reject the dialog.
        ComparePlaneDXF *tool = w.open(QString());
        QVERIFY(tool);
        QVERIFY(!tool->drawing());
        // Gives any late status a chance to arrive before asserting that there was none.
        QTest::qWait(10);
        QCOMPARE(status.count(), 0);
        QCOMPARE(w.plot.itemCount(), items);
    }

    void deletingTheToolTakesItsDrawingAlong()
    {
        // A block inserted twice: its contents are copied, nothing hidden stays behind.
        const QByteArray blocks = DxfTestFiles::block("B", 0, 0, DxfTestFiles::line(0, 0, 1, 0) + DxfTestFiles::circle(0, 0, 1));
        const QString path = writeDrawing(QStringLiteral("blocks.dxf"),
                                          DxfTestFiles::drawing(DxfTestFiles::insert("B", 1, 0) + DxfTestFiles::insert("B", 3, 0), blocks));
        DrawingWindow w(1);
        const int items = w.plot.itemCount();
        ComparePlaneDXF *tool = w.open(path);
        QVERIFY(tool && tool->drawing());
        QCOMPARE(tool->drawing()->items().size(), 1);
        QCOMPARE(qobject_cast<DrawingItem *>(tool->drawing()->items().first())->size(), 4);
        // Deleting the tool must restore the item count and empty the plot's registry.
        w.deleteMeasurement(tool->id());
        QCOMPARE(w.plot.itemCount(), items);
        QCOMPARE(drawingShapes(&w.plot), QVector<CompositeShape *>());
    }

    void goingDuringTheSearchStopsIt_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("Escape, then the window closed") << true;
        QTest::newRow("tool deleted, window stays") << false;
    }
    void goingDuringTheSearchStopsIt()
    {
        QFETCH(bool, closeWindow);
        // The window is on the heap so that the callback can delete it while the search runs. The
        // QPointer to the tool turns null when the tool is deleted.
        auto *w = new DrawingWindow(1);
        w->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w->window));
        const int items = w->plot.itemCount();
        QPointer<ComparePlaneDXF> tool = w->open(writeDrawing(QStringLiteral("moved.dxf"), outlineDrawing({0.3, -0.2}, 2)));
        QVERIFY(tool && tool->drawing());

        // While the search shows its message.
        bool boxWasModal = false;
        // Fires inside the search's modal loop. It checks that the message is window-modal,
        // parented to the window, has no buttons and shows the search text, and then removes the
        // window or the tool.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            boxWasModal = box && box->windowModality() == Qt::WindowModal && box->parentWidget() == &w->window
                && box->buttons().isEmpty() && box->text() == QStringLiteral("Подборка наилучшей позиции...");
            if (closeWindow) {
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w->plot, Qt::Key_Escape);
                delete w;
                w = nullptr;
            } else {
                w->deleteMeasurement(tool->id());
            }
        });
        const QPoint button = w->pixel((tool->drawing()->acceptButton()->topLeft->coords()
                                        + tool->drawing()->acceptButton()->bottomRight->coords()) / 2);
        Plot *plot = &w->plot;
        // Only a press is sent. sendEvent returns once the search started by the accept button has
        // ended.
        QMouseEvent press(QEvent::MouseButtonPress, button, plot->mapToGlobal(button), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &press);
        QVERIFY(boxWasModal);
        QVERIFY(!tool);
        QVERIFY(!QApplication::activeModalWidget());
        // In the closing case w was deleted and set to null in the callback, so nothing more is
        // checked on it.
        if (closeWindow) {
            QVERIFY(!w);
            return;
        }
        QVERIFY(w->window.findChildren<QMessageBox *>().isEmpty());
        QCOMPARE(w->plot.itemCount(), items);
        delete w;
    }

    // The window's events go on while the search weighs its first pass: the turn of the
    // event loop after the message is shown comes before the drawing has moved at all.
    void windowRunsOnWhileTheSearchWeighs()
    {
        DrawingWindow w(1);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QPointer<ComparePlaneDXF> tool = w.open(writeDrawing(QStringLiteral("moved.dxf"), outlineDrawing({0.3, -0.2}, 2)));
        QVERIFY(tool && tool->drawing());
        const QVector<QPointF> start = vertices(tool->drawing(), 1);
        bool boxShown = false;
        bool ranBeforeTheFirstPlace = false;
        // The outer callback runs when the message box is modal, and the inner one runs on the
        // next turn of the loop. By then the drawing must still be at its start position and the
        // search still running.
        QTimer::singleShot(0, [&] {
            boxShown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QTimer::singleShot(0, [&] {
                ranBeforeTheFirstPlace = tool && !tool->isFinished() && QApplication::activeModalWidget()
                    && vertices(tool->drawing(), 1) == start;
            });
        });
        w.accept(tool);
        QVERIFY(boxShown);
        QVERIFY(ranBeforeTheFirstPlace);
        QVERIFY(tool && tool->isFinished());
        QVERIFY(largestError(vertices(tool->drawing(), 1), outlineVertices()) < 0.010);
    }

    // Deleted once the search has shown a place of its own, before it ended: the tool goes
    // at once and the search comes to nothing.
    void goingWhileTheSearchRunsStopsIt()
    {
        DrawingWindow w(1);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        const int items = w.plot.itemCount();
        QPointer<ComparePlaneDXF> tool = w.open(writeDrawing(QStringLiteral("moved.dxf"), outlineDrawing({0.3, -0.2}, 2)));
        QVERIFY(tool && tool->drawing());
        const QVector<QPointF> start = vertices(tool->drawing(), 1);

        bool deletedWhileSearching = false;
        // With an interval of 0 the timer fires on every turn of the loop. It waits for the first
        // turn on which the drawing has left its start position, meaning the search has placed it,
        // and deletes the tool there.
        QTimer watch;
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, [&] {
            if (!tool || vertices(tool->drawing(), 1) == start)
                return;
            deletedWhileSearching = !tool->isFinished() && QApplication::activeModalWidget();
            w.deleteMeasurement(tool->id());
        });
        watch.start();
        w.accept(tool);
        watch.stop();
        QVERIFY(deletedWhileSearching);
        QVERIFY(!tool);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(w.window.findChildren<QMessageBox *>().isEmpty());
        QCOMPARE(w.plot.itemCount(), items);
        QCOMPARE(drawingShapes(&w.plot), QVector<CompositeShape *>());
    }
};

// Creates the application and runs the test class.
ARDENTIX_TEST_MAIN(TestComparePlaneDxf)
#include "tst_compareplanedxf.moc"
