/*
 * Tests the dialog that splits the parameter names between an enabled and a disabled list. Each
 * test writes both lists to the settings file with QSettings and rebuilds the program's Settings
 * from it, opens the dialog, moves names with the two buttons or with simulated drops, then
 * presses OK or Cancel. Results are read back three ways: the displayed lists, the file and the
 * Settings object in memory. init removes the file before every test so no test sees another's
 * settings.
 */
#include "ParamsDialog.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>

namespace {

// Stores the two lists in settings.ini and reloads the program's settings from it.
void storeLists(const QStringList &enabled, const QStringList &disabled)
{
    {
        // The inner scope ends this QSettings before Settings is rebuilt; its destructor writes
        // the values to the file that the new Settings reads.
        QSettings file(TestEnvironment::settingsPath(), QSettings::IniFormat);
        file.clear();
        file.setValue(QStringLiteral("preferenses/enabled_params_count"), enabled.size());
        for (int i = 0; i < enabled.size(); ++i)
            file.setValue(QStringLiteral("preferenses/enabled_%1").arg(i), enabled.at(i));
        file.setValue(QStringLiteral("preferenses/disabled_params_count"), disabled.size());
        for (int i = 0; i < disabled.size(); ++i)
            file.setValue(QStringLiteral("preferenses/disabled_%1").arg(i), disabled.at(i));
    }
    // Assigning a freshly built Settings replaces the shared instance that the dialog reads and
    // writes.
    Settings::instance() = Settings();
}

// Every parameter name except the given ones, in id order.
QStringList allBut(const QStringList &names)
{
    QStringList rest;
    for (const QString &name : parameterNames)
        if (!names.contains(name))
            rest << name;
    return rest;
}

QStringList texts(const QListWidget *list)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        result << list->item(row)->text();
    return result;
}

// Reads a list back with the same count and index keys that storeLists writes, from the path
// Settings itself uses.
QStringList storedList(const char *which)
{
    QSettings file(Settings::filePath(), QSettings::IniFormat);
    QStringList result;
    const int count = file.value(QStringLiteral("preferenses/%1_params_count").arg(which)).toInt();
    for (int i = 0; i < count; ++i)
        result << file.value(QStringLiteral("preferenses/%1_%2").arg(which).arg(i)).toString();
    return result;
}

// Keys missing from the map give empty strings, so a gap shows as an empty name rather than a
// shorter list.
QStringList inMemory(const QMap<int, QString> &map, int count)
{
    QStringList result;
    for (int i = 0; i < count; ++i)
        result << map.value(i);
    return result;
}

struct Dialog
{
    ParamsDialog dialog;
    QListWidget *enabled;
    QListWidget *disabled;

    Dialog()
    {
        // The lists are found by object name; click finds the buttons the same way.
        enabled = dialog.findChild<QListWidget *>(QStringLiteral("enabledList"));
        disabled = dialog.findChild<QListWidget *>(QStringLiteral("disabledList"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }

    void click(const char *button)
    {
        QTest::mouseClick(dialog.findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
    }
};

// Control-click toggles one row without clearing the others, so the order of calls sets the order
// of selection.
void ctrlClick(QListWidget *list, int row)
{
    const QPoint centre = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, centre);
}

// Drops the selected names of `from` on `to` just above (or below) the middle of row `row`
// of `to`, or on its empty space when row is -1, as the end of a drag does.
void dropSelection(QListWidget *from, QListWidget *to, int row, bool below = false)
{
    // With no row, the drop point is near the bottom of the viewport, which in these tests lies
    // below the last item.
    QPoint pos(10, to->viewport()->height() - 2);
    if (row >= 0) {
        const QRect rect = to->visualItemRect(to->item(row));
        // One pixel inside the row's top or bottom edge puts the drop above or below that row.
        pos = QPoint(rect.center().x(), below ? rect.bottom() - 1 : rect.top() + 1);
    }
    QModelIndexList indexes = from->selectionModel()->selectedIndexes();
    // The source model encodes the selected rows as a real drag would; the unique_ptr frees the
    // data after both events.
    std::unique_ptr<QMimeData> data(from->model()->mimeData(indexes));
    QDragEnterEvent enter(pos, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(to->viewport(), &enter);
    // The view takes a drop only after it has accepted a drag enter.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(pos, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(to->viewport(), &drop);
    QVERIFY(drop.isAccepted());
}

} // namespace

class TestParamsDialog : public QObject
{
    Q_OBJECT

private slots:
    void init() { QFile::remove(TestEnvironment::settingsPath()); }

    void buttonsAppendSelectedNamesInSelectionOrder()
    {
        storeLists({"Ra", "Rz", "Rq", "Rp"}, allBut({"Ra", "Rz", "Rq", "Rp"}));
        Dialog d;
        QCOMPARE(texts(d.enabled), (QStringList{"Ra", "Rz", "Rq", "Rp"}));
        QCOMPARE(texts(d.disabled), allBut({"Ra", "Rz", "Rq", "Rp"}));

        // Rq is picked before Ra and the button appends in that order, so the disabled list ends
        // with Rq, Ra.
        ctrlClick(d.enabled, 2);
        ctrlClick(d.enabled, 0);
        d.click("toDisabledButton");
        QCOMPARE(texts(d.enabled), (QStringList{"Rz", "Rp"}));
        QCOMPARE(texts(d.disabled).mid(d.disabled->count() - 2), (QStringList{"Rq", "Ra"}));

        d.disabled->clearSelection();
        // The last disabled row is now Ra and row 0 is Rmax, the first name allBut left; picked in
        // that order they append as Ra, Rmax.
        ctrlClick(d.disabled, d.disabled->count() - 1);
        ctrlClick(d.disabled, 0);
        d.click("toEnabledButton");
        QCOMPARE(texts(d.enabled), (QStringList{"Rz", "Rp", "Ra", "Rmax"}));

        d.click("okButton");
        QCOMPARE(d.dialog.result(), int(QDialog::Accepted));
        QCOMPARE(storedList("enabled"), (QStringList{"Rz", "Rp", "Ra", "Rmax"}));
        QCOMPARE(storedList("disabled"), texts(d.disabled));
        const Settings::Preferences &p = Settings::instance().preferences;
        QCOMPARE(inMemory(p.enabled_params, p.enabled_params_count),
                 (QStringList{"Rz", "Rp", "Ra", "Rmax"}));
    }

    void dropsReorderAndMoveNames()
    {
        // The settings append the names missing from both lists after Rt.
        storeLists({"Ra", "Rz", "Rq"}, {"Rp", "Rv", "Rt"});
        Dialog d;

        // Within a list: Ra dragged below Rq.
        d.enabled->setCurrentRow(0);
        // Row 0 (Ra), made current and so selected, is dropped below row 2 (Rq).
        dropSelection(d.enabled, d.enabled, 2, true);
        QCOMPARE(texts(d.enabled), (QStringList{"Rz", "Rq", "Ra"}));
        // Upwards: Ra dragged above Rz.
        d.enabled->setCurrentRow(2);
        dropSelection(d.enabled, d.enabled, 0);
        QCOMPARE(texts(d.enabled), (QStringList{"Ra", "Rz", "Rq"}));

        // Between lists: two names dragged above Rv; then one onto the empty space.
        d.enabled->clearSelection();
        ctrlClick(d.enabled, 0);
        ctrlClick(d.enabled, 2);
        // Ra and Rq go above Rv, row 1 of the disabled list, which grows from 53 names to 55: Rp,
        // Rv, Rt and the 50 names appended after them, plus the two.
        dropSelection(d.enabled, d.disabled, 1);
        QCOMPARE(texts(d.enabled), QStringList{"Rz"});
        QCOMPARE(texts(d.disabled).mid(0, 5), (QStringList{"Rp", "Ra", "Rq", "Rv", "Rt"}));
        QCOMPARE(d.disabled->count(), 55);
        d.disabled->clearSelection();
        d.disabled->setCurrentRow(0);
        // Rp, the only selection after clearSelection and setCurrentRow, lands on empty space and
        // is appended at the end.
        dropSelection(d.disabled, d.enabled, -1);
        QCOMPARE(texts(d.enabled), (QStringList{"Rz", "Rp"}));
        QCOMPARE(texts(d.disabled).mid(0, 4), (QStringList{"Ra", "Rq", "Rv", "Rt"}));
        QCOMPARE(d.disabled->count(), 54);

        // Names from anywhere else are not taken.
        QMimeData foreign;
        foreign.setText(QStringLiteral("Rsm"));
        // Plain text from outside the dialog, sent as a drop with no drag enter, must leave the
        // list unchanged.
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &foreign, Qt::LeftButton, {});
        QApplication::sendEvent(d.enabled->viewport(), &drop);
        QCOMPARE(texts(d.enabled), (QStringList{"Rz", "Rp"}));
    }

    void okSavesEvenUnchangedAndKeepsRepeatedNames()
    {
        // Ra is stored in both lists: it shows, and is written back, in both.
        storeLists({"Ra", "Rz"}, QStringList{"Ra"} + allBut({"Ra", "Rz"}));
        // The file is removed after the settings were loaded, so its presence after OK shows OK
        // writes even when nothing changed.
        QFile::remove(TestEnvironment::settingsPath());
        Dialog d;
        QCOMPARE(texts(d.disabled).first(), QStringLiteral("Ra"));
        d.click("okButton");
        QVERIFY(QFile::exists(TestEnvironment::settingsPath()));
        QCOMPARE(storedList("enabled"), (QStringList{"Ra", "Rz"}));
        QCOMPARE(storedList("disabled"), QStringList{"Ra"} + allBut({"Ra", "Rz"}));
    }

    void everyNameMovedAwayLeavesAnEmptyDisplayedList()
    {
        storeLists({"Ra", "Rz"}, allBut({"Ra", "Rz"}));
        Dialog d;
        d.enabled->selectAll();
        d.click("toDisabledButton");
        d.click("okButton");
        QCOMPARE(storedList("enabled"), QStringList());
        // Both the count and the map in memory must be emptied, not just the file.
        QCOMPARE(Settings::instance().preferences.enabled_params_count, 0);
        QCOMPARE(Settings::instance().preferences.enabled_params.size(), 0);
    }

    void cancelLeavesTheSettingsAsTheyWere()
    {
        storeLists({"Ra", "Rz"}, allBut({"Ra", "Rz"}));
        Settings::instance().save();
        // The settings are saved once first so the file's bytes can be compared after Cancel.
        const QByteArray before = TestEnvironment::readFile(TestEnvironment::settingsPath());
        Dialog d;
        d.enabled->selectAll();
        d.click("toDisabledButton");
        d.click("cancelButton");
        QCOMPARE(d.dialog.result(), int(QDialog::Rejected));
        QCOMPARE(TestEnvironment::readFile(TestEnvironment::settingsPath()), before);
        // Cancel also keeps the lists in memory: still the two enabled names as stored.
        QCOMPARE(Settings::instance().preferences.enabled_params_count, 2);
    }
};

ARDENTIX_TEST_MAIN(TestParamsDialog)
#include "tst_paramsdialog.moc"
