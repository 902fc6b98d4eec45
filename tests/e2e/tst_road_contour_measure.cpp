// A contour recorded from the known outline is measured in its contour tab by mouse: the
// step's height, the flank's angle and the crown's radius come out true; a drawing of the
// outline, moved off, is imported and fitted back; the protocol is written as HTML, PDF and
// DOCX.
#include "ComparePlaneDXF.h"
#include "CompositeShape.h"
#include "ContourRoadSupport.h"
#include "DrawingItem.h"
#include "Measurement.h"
#include "MeasurementsManager.h"
#include "TestEnvironment.h"
#include "../measurements/tools/DxfTestFiles.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTreeWidget>

namespace {

// Receives the files the window asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Grows by one entry per request, in order, so after each report the test compares only the
    // last entry with the file just written.
    QList<QUrl> urls;
public slots:
    // Named as the string "open" in setUrlHandler below, so the slot's name and its single QUrl
    // argument must stay as they are.
    void open(const QUrl &url) { urls << url; }
};

// The outline as a CAD drawing (millimetres), moved by offset.
QByteArray outlineDrawing(QPointF offset)
{
    using namespace ContourOutline;
    // Half the arc's chord at height 2 mm; the lines on either side of the arc stop and start at
    // arcCentreX ∓ h.
    const double h = arcHalfWidth();
    // Consecutive corners of the outline up to the arc's left end; each pair becomes one straight
    // line.
    const QVector<QPointF> polyline{{0, 0}, {stepX, 0}, {stepX, stepHeight}, {flankStart, stepHeight},
                                    {flankEnd(), 2}, {arcCentreX - h, 2}};
    QByteArray entities;
    // Six corners give five lines; the i + 1 bound stops before the last corner, which has no
    // partner.
    for (int i = 0; i + 1 < polyline.size(); ++i) {
        const QPointF a = polyline[i] + offset, b = polyline[i + 1] + offset;
        entities += DxfTestFiles::line(a.x(), a.y(), b.x(), b.y());
    }
    // The angle from the arc's centre to its right end, in degrees. The arc runs counter-clockwise
    // from start to 180 − start, so it is mirrored about the vertical through the centre and
    // closes the gap between the lines at height 2.
    const double start = std::atan2(2 - arcCentreZ, h) * 180 / M_PI;
    entities += DxfTestFiles::arc(arcCentreX + offset.x(), arcCentreZ + offset.y(), arcRadius, start, 180 - start);
    // The last land, from the arc's right end to the outline's full length.
    entities += DxfTestFiles::line(arcCentreX + h + offset.x(), 2 + offset.y(), length + offset.x(), 2 + offset.y());
    return DxfTestFiles::drawing(entities);
}

// Line ends of a drawing against the outline's corners: the largest distance (mm).
double lineEndError(const CompositeShape *shape, QPointF offset)
{
    using namespace ContourOutline;
    // Both arc ends are listed as corners, so the start of the last line (at arcCentreX + h) is
    // matched too.
    const QVector<QPointF> corners{{0, 0}, {stepX, 0}, {stepX, stepHeight}, {flankStart, stepHeight},
                                   {flankEnd(), 2}, {arcCentreX - arcHalfWidth(), 2},
                                   {arcCentreX + arcHalfWidth(), 2}, {length, 2}};
    QVector<QPointF> ends;
    // Only the straight pieces of the drawing items count; arc pieces add no ends.
    for (QCPAbstractItem *item : shape->items())
        if (auto *drawing = qobject_cast<DrawingItem *>(item))
            for (const DrawingItem::Piece &piece : drawing->pieces())
                if (piece.kind == DrawingItem::Piece::Line)
                    ends << piece.p1 << piece.p2;
    // The result is the worst of the nearest-corner distances. With no line pieces it stays 0.
    double largest = 0;
    for (QPointF end : ends) {
        double nearest = 1e300;
        for (QPointF corner : corners)
            nearest = std::min(nearest, std::hypot(end.x() - corner.x() - offset.x(), end.y() - corner.y() - offset.y()));
        largest = std::max(largest, nearest);
    }
    return largest;
}

} // namespace

class TestRoadContourMeasure : public QObject
{
    Q_OBJECT

private slots:
    void measuresFitsAndReportsTheRecordedOutline();
};

void TestRoadContourMeasure::measuresFitsAndReportsTheRecordedOutline()
{
    using namespace ContourOutline;
    // Registered before any report is saved, so the protocol files land in opened instead of
    // reaching the desktop; unset at the very end.
    UrlCatcher opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    MessageCatcher messages;
    ContourRoad road;
    // A controller is chosen beforehand, so saving a report asks only for the file name.
    Settings::instance().controllers = QStringList{QStringLiteral("Петров")};
    Settings::instance().current_controller_name = QStringLiteral("Петров");
    QVERIFY(road.startContour());
    QVERIFY(road.recordContour());
    QCOMPARE(road.profile()->traces().size(), 1);

    QVERIFY(road.clickProfileAction(QStringLiteral("В ИЗМЕРЕНИЯ")));
    // Two tabs: the recording's own tab and the new measurement tab, which becomes current.
    QTRY_COMPARE_WITH_TIMEOUT(road.tabs()->count(), 2, 5000);
    auto *tab = qobject_cast<ContourAnalysisWidget *>(road.tabs()->currentWidget());
    QVERIFY(tab);
    // Millimetres are shown, so every point and tolerance below is in mm.
    QCOMPARE(tab->displayUnitText(), QStringLiteral(" мм"));
    ContourTabMouse mouse(tab);
    auto *toolBar = tab->findChild<QToolBar *>(QStringLiteral("toolBar"));
    // A tool: its group's tool-bar button opens the frame, the tool's button chooses it.
    auto choose = [&](const char *action, const char *button) {
        auto *a = tab->findChild<QAction *>(QLatin1String(action));
        // The group's tool-bar button is clicked only while its action is unchecked; a group that
        // is already open is not clicked again.
        if (!a->isChecked())
            QTest::mouseClick(toolBar->widgetForAction(a), Qt::LeftButton);
        QTest::mouseClick(tab->findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
    };
    MeasurementsManager *manager = tab->measurementsManager;

    // The step: a point on each land.
    choose("actionDistance", "pushButtonVerticalDistance");
    // One point on each land, at x = 1 and x = 3 mm; the third click places the label.
    mouse.click(mouse.curvePoint(1.0));
    mouse.click(mouse.curvePoint(3.0));
    mouse.click(QPointF(3.5, 0.5));
    QTRY_COMPARE_WITH_TIMEOUT(manager->measurements().size(), 1, 2000);
    Measurement *height = manager->measurements().at(0);
    QVERIFY(height->isFinished());
    QVERIFY2(std::abs(height->value() - stepHeight) < 1e-3, qPrintable(height->valueText()));

    // The flank against the horizontal: a stretch inside it, the label on its acute side.
    choose("actionAngle", "pushButtonHHorizonAngle");
    // The drag starts and ends 0.2 mm inside the flank, so neither corner falls in the stretch.
    mouse.drag(mouse.curvePoint(flankStart + 0.2), mouse.curvePoint(flankEnd() - 0.2));
    mouse.click(mouse.curvePoint(flankEnd() - 0.2) + QPointF(1, 0.2));
    QTRY_COMPARE_WITH_TIMEOUT(manager->measurements().size(), 2, 2000);
    Measurement *angle = manager->measurements().at(1);
    QVERIFY(angle->isFinished());
    QVERIFY2(std::abs(angle->value() - flankDegrees) < 0.05, qPrintable(angle->valueText()));

    // The crown: a stretch of the arc.
    choose("actionRadius", "pushButtonRadius");
    mouse.drag(mouse.curvePoint(arcCentreX - 1), mouse.curvePoint(arcCentreX + 1));
    mouse.click(QPointF(arcCentreX + 1.5, 3.2));
    QTRY_COMPARE_WITH_TIMEOUT(manager->measurements().size(), 3, 2000);
    Measurement *radius = manager->measurements().at(2);
    QVERIFY(radius->isFinished());
    // The radius gets the widest tolerance of the three (2 µm).
    QVERIFY2(std::abs(radius->value() - arcRadius) < 2e-3, qPrintable(radius->valueText()));

    // The drawing of the outline, moved off by (0.3, -0.2) mm, imported and fitted back.
    const QPointF offset(0.3, -0.2);
    const QString drawingPath = QDir::current().filePath(QStringLiteral("outline.dxf"));
    QVERIFY(DxfTestFiles::write(drawingPath, outlineDrawing(offset)));
    // Installed before the click that opens the file dialog, because that dialog blocks inside
    // choose().
    ModalAnswer::onModal<QFileDialog>([&](QFileDialog *dialog) { ModalAnswer::typeFileName(dialog, drawingPath); });
    choose("actionDXF", "pushButtonDXFPlane");
    auto *compare = qobject_cast<ComparePlaneDXF *>(manager->current());
    QVERIFY(compare && compare->drawing());
    // Still unfitted: every line end sits about 0.36 mm from its corner.
    QVERIFY(lineEndError(compare->drawing(), {}) > 0.25);
    // The import keeps the coordinates exactly, so the moved outline matches within 1e-9.
    QCOMPARE(lineEndError(compare->drawing(), offset) < 1e-9, true);
    QCPItemPixmap *accept = compare->drawing()->acceptButton();
    // The click lands at the middle of the accept pixmap, halfway between its corners in plot
    // coordinates.
    mouse.click((accept->topLeft->coords() + accept->bottomRight->coords()) / 2);
    QTRY_VERIFY_WITH_TIMEOUT(compare->isFinished(), 10000);
    const double fitted = lineEndError(compare->drawing(), {});
    // Fitting should move the drawing back onto the outline, to within 10 µm.
    QVERIFY2(fitted < 0.01, qPrintable(QString::number(fitted)));

    // The protocol in the three formats, each holding the three values.
    const QStringList values{height->valueText(), angle->valueText(), radius->valueText()};
    const QString folder = QDir::current().filePath(QStringLiteral("reports"));
    QVERIFY(QDir().mkpath(folder));
    // Each pair holds a menu entry and the extension of the file it writes.
    const QList<QPair<QString, QString>> formats{{"В формате .html", "html"}, {"В формате .pdf", "pdf"},
                                                 {"В формате .docx", "docx"}};
    for (const auto &format : formats) {
        const QString path = folder + QStringLiteral("/protocol.") + format.second;
        ModalAnswer::onModal<QFileDialog>([&](QFileDialog *dialog) { ModalAnswer::typeFileName(dialog, path); });
        QVERIFY(road.clickMenu({"Отчет", "Сохранить", format.first}));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 0, 10000);
        // The last URL handed out must be this file, so each format is checked as opened after
        // writing.
        QTRY_COMPARE_WITH_TIMEOUT(opened.urls.value(opened.urls.size() - 1), QUrl::fromLocalFile(path), 5000);
        QString text;
        if (format.second == "html") {
            text = QString::fromUtf8(TestEnvironment::readFile(path));
        } else {
            QProcess reader;
            // A PDF is read through pdftotext writing to stdout. A DOCX is a zip, so unzip -p
            // prints its document.xml. Both tools must be on the PATH.
            if (format.second == "pdf")
                reader.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
            else
                reader.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("word/document.xml")});
            QVERIFY(reader.waitForFinished(20000));
            text = QString::fromUtf8(reader.readAllStandardOutput());
        }
        for (const QString &value : values)
            QVERIFY2(text.contains(value), qPrintable(format.second + ": " + value));
    }
    // No message box may have appeared anywhere in the run.
    QVERIFY2(messages.texts.isEmpty(), qPrintable(messages.texts.join('\n')));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

ARDENTIX_TEST_MAIN(TestRoadContourMeasure)
#include "tst_road_contour_measure.moc"
