// The contour instrument in modes 0 and 2: a macro written in the macro editor, saved and
// selected, moves X and then records the known outline; the recording goes to a contour tab.
#include "ContourRoadSupport.h"
#include "DraggableItem.h"
#include "FastSettingsWidget.h"
#include "MacroFiles.h"
#include "MacrosCreatorWidget.h"
#include "MacrosSelectionDialog.h"
#include "TestEnvironment.h"
#include "WorkspaceArea.h"
#include "WorkspaceItem.h"

#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QInputDialog>
#include <QMenuBar>
#include <QMimeData>

#include <memory>

namespace {

const QString macroName = QStringLiteral("Сдвиг и трасса");

// Drops the palette's command onto the workspace at y, as a drag from the palette ends.
void dropCommand(MacrosCreatorWidget *editor, int type, int y)
{
    DraggableItem *source = nullptr;
    for (DraggableItem *item : editor->findChildren<DraggableItem *>())
        if (item->type() == type)
            source = item;
    if (!source)
        return;
    std::unique_ptr<QMimeData> mime(source->createMimeData());
    WorkspaceArea *area = editor->workspace();
    const QPoint at(100, y);
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &drop);
}

// Heights of a recorded trace's working table at x (µm), relative to its first point.
double heightAt(const AbstractTrace *trace, double xMicrons)
{
    const TData data = trace->dataSnapshot();
    int best = 0;
    for (int i = 1; i < data[0].size(); ++i)
        if (std::abs(data[0][i] - xMicrons) < std::abs(data[0][best] - xMicrons))
            best = i;
    return data[1][best] - data[1][0];
}

} // namespace

class TestRoadContour : public QObject
{
    Q_OBJECT

private slots:
    void macroMovesXThenRecordsInModesZeroAndTwo();
};

void TestRoadContour::macroMovesXThenRecordsInModesZeroAndTwo()
{
    MessageCatcher messages;
    ContourRoad road;
    QVERIFY(road.startContour());
    QCOMPARE(road.window->windowTitle(), QStringLiteral("Ardentix"));
    QVERIFY(road.sim.waitForCommand("CO"));

    // The macro: move X by 0.5 mm, then record. Written in the editor (the menu keeps its
    // entry hidden; its action is the editor's only door), saved under a new name in the
    // picker, which selects it.
    bool edited = false;
    ModalAnswer::onModal<MacrosCreatorWidget>([&](MacrosCreatorWidget *editor) {
        QCOMPARE(editor->windowTitle(), QStringLiteral("Создание макросов"));
        dropCommand(editor, 1, 20);
        dropCommand(editor, 4, 300);
        QCOMPARE(editor->workspace()->items().size(), 2);
        auto *value = editor->workspace()->items().first()->findChild<QDoubleSpinBox *>(QStringLiteral("valueSpinBox"));
        QTest::mouseDClick(value, Qt::LeftButton); // the field takes the focus
        value->selectAll();
        QTest::keyClicks(value, QStringLiteral("0") + QLocale().decimalPoint() + QStringLiteral("5"));
        QCOMPARE(value->value(), 0.5);
        ModalAnswer::onModal<MacrosSelectionDialog>([&](MacrosSelectionDialog *picker) {
            ModalAnswer::onModal<QInputDialog>([&](QInputDialog *input) {
                input->setTextValue(macroName);
                QTest::keyClick(input, Qt::Key_Return);
            });
            QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("addButton")), Qt::LeftButton);
        });
        QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        edited = true;
        QTest::keyClick(editor, Qt::Key_Escape);
    });
    road.window->findChild<QAction *>(QStringLiteral("actionMacros"))->trigger();
    QVERIFY(edited);
    QCOMPARE(Settings::instance().current_macross, macroName);
    QCOMPARE(TestEnvironment::readFile(macrosFolderPath() + QLatin1Char('/') + macroName + QStringLiteral(".txt")),
             QByteArray("1\t0.5\n4\t0\n"));
    auto *macros = road.profile()->fastSettingsWidget()->findChild<QComboBox *>(QStringLiteral("macrosComboBox"));
    QCOMPARE(macros->currentText(), macroName);

    // Mode 0: Start runs the macro. X goes first (to 1.0 mm), the recording after it.
    road.sim.clearReceived();
    QVERIFY(road.recordContour());
    QList<QByteArray> commands = road.sim.commandTexts();
    QVERIFY2(commands.contains("DX-") && commands.contains("DX0") && commands.contains("CS"),
             commands.join(' ').constData());
    QVERIFY(commands.indexOf("DX-") < commands.indexOf("DX0"));
    QVERIFY(commands.indexOf("DX0") < commands.indexOf("CS"));
    QCOMPARE(commands.count("CS"), 1);
    QVERIFY(road.sim.writtenBytes().size() > 0);
    QCOMPARE(road.profile()->traces().size(), 1);
    AbstractTrace *contour = road.profile()->traces().first();
    QCOMPARE(contour->type, int(CONTOUR));
    QVERIFY(QFile::exists(contour->filePath()));
    // Console and probe together: the step and the lands as served.
    QVERIFY(std::abs(heightAt(contour, 3000) - 1000) < 1e-6);
    QVERIFY(std::abs(heightAt(contour, 6500) - 2000) < 1e-6);
    QVERIFY(std::abs(heightAt(contour, 9000) - 2500) < 1e-6);

    // Mode 2 chosen in the quick settings: the instrument becomes the roughness-sensor
    // contour instrument, and the same macro moves X on (to 1.5 mm) and records again.
    auto *mode = road.profile()->fastSettingsWidget()->findChild<QComboBox *>(QStringLiteral("measurementModeComboBox"));
    QVERIFY(ContourRoad::pickComboItem(mode, 2));
    QTRY_COMPARE_WITH_TIMEOUT(road.panel()->device.type(), int(CONTOURPROF), 5000);
    QCOMPARE(Settings::instance().measurement_mode, 2);
    QTRY_VERIFY_WITH_TIMEOUT(road.button("startTraceButton")->isEnabled(), 5000);
    road.sim.clearReceived();
    QVERIFY(road.recordContour());
    commands = road.sim.commandTexts();
    QVERIFY2(commands.contains("DX-") && commands.indexOf("DX0") < commands.indexOf("CS"),
             commands.join(' ').constData());
    QCOMPARE(commands.count("CS"), 1);
    AbstractTrace *roughness = nullptr;
    for (AbstractTrace *trace : road.profile()->traces())
        if (trace->type == CONTOURPROF)
            roughness = trace;
    QVERIFY(roughness);
    // The probe alone.
    QVERIFY(std::abs(heightAt(roughness, 3000) - 1000) < 1e-6);
    QVERIFY(std::abs(heightAt(roughness, 9000) - 2500) < 1e-6);

    // Both recordings are listed; contours of two kinds are not measured together.
    QCOMPARE(road.profile()->traces().size(), 2);
    QVERIFY(road.clickProfileAction(QStringLiteral("В ИЗМЕРЕНИЯ")));
    QTRY_COMPARE_WITH_TIMEOUT(messages.texts, QStringList{"Нельзя проводить измерения разных типов трасс"}, 5000);
    QCOMPARE(road.tabs()->count(), 1);

    // The mode-0 recording hidden in the trace list, "В ИЗМЕРЕНИЯ" opens the mode-2 one.
    road.toggleTraceRow(0);
    QVERIFY(road.clickProfileAction(QStringLiteral("В ИЗМЕРЕНИЯ")));
    QTRY_COMPARE_WITH_TIMEOUT(road.tabs()->count(), 2, 5000);
    auto *tab = qobject_cast<ContourAnalysisWidget *>(road.tabs()->currentWidget());
    QVERIFY(tab);
    QCOMPARE(road.tabs()->tabText(1), QStringLiteral("ИЗМЕРЕНИЯ #1"));
    QVERIFY(!tab->traceCopies().isEmpty());
    QCOMPARE(tab->traceCopies().size(), 1);
    QCOMPARE(tab->traceCopies().first()->type, int(CONTOURPROF));
    QCOMPARE(messages.texts.size(), 1);
}

ARDENTIX_TEST_MAIN(TestRoadContour)
#include "tst_road_contour.moc"
