/*
 * Widget tests for MeasurementTreeWidget: its six fixed groups, where each measurement goes by its
 * type code, the mean shown on each group, the simple-columns header, the context menu with its
 * actions, and drops between groups being refused. Rows come from Row, a Measurement whose value
 * and name are plain fields. Context menus are answered by MenuProbe: it is armed before the menu
 * request, and its deferred callback reads the active popup, records the entries and triggers one
 * of them. Tree shows a sized widget so that item rectangles and popups have real geometry.
 */
#include "Measurement.h"
#include "MeasurementPlotFixture.h"
#include "MeasurementTreeWidget.h"
#include "TestEnvironment.h"

#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

namespace {

// A Measurement whose type code picks its tree group; valueText appends " мм" to the number, so
// 2.5 shows as "2.5 мм".
class Row : public Measurement
{
public:
    Row(Plot *plot, int type, double value, const QString &name = QStringLiteral("Длина"))
        : Measurement(type, plot, 0)
        , mValue(value)
        , mName(name)
    {
    }
    QString name() const override { return mName; }
    QString valueText() const override { return QString::number(mValue) + " мм"; }
    double value() const override { return mValue; }
    void recalculate() override {}
    QString groupName() const override { return QString(); }
    void setLargeFont(bool) override {}
    void updateLabelText() override {}
    void setHighlighted(bool) override {}

    // Public so that a test can change the value and then push it into the tree with
    // updateMeasurement.
    double mValue;
    QString mName;
};

// Collects the entries of the next context menu and runs the one named `trigger`.
struct MenuProbe
{
    // Texts of every action in the popup, in menu order, including the one triggered.
    QStringList entries;
    // Set only if a popup was active when the callback ran; it stays false when the request opened
    // no menu.
    bool shown = false;

    void arm(const QString &trigger = QString())
    {
        // Deferred through the event loop so that it runs after the menu request has had a chance
        // to open a popup; activePopupWidget is null when none opened, and the probe then records
        // nothing.
        QTimer::singleShot(0, [this, trigger] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            shown = true;
            QAction *chosen = nullptr;
            for (QAction *a : menu->actions()) {
                entries << a->text();
                if (a->text() == trigger)
                    chosen = a;
            }
            // An empty or unknown trigger leaves chosen null, so the menu is only read and then
            // closed.
            if (chosen)
                chosen->trigger();
            menu->close();
        });
    }
};

struct Tree
{
    Tree()
    {
        // The widget must be shown and exposed before visualItemRect gives positions that a menu
        // request can use.
        tree.resize(500, 400);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
    }
    // Emits the menu request at an item's centre and answers it.
    void openMenuAt(const QPoint &pos, MenuProbe *probe, const QString &trigger = QString())
    {
        // Armed first, so the single-shot callback is already queued when the request is emitted.
        probe->arm(trigger);
        emit tree.customContextMenuRequested(pos);
        // Runs the queued callback when no menu opened, since then nothing else pumps events.
        QCoreApplication::processEvents();
    }
    QPoint centreOf(QTreeWidgetItem *item) { return tree.visualItemRect(item).center(); }

    MeasurementPlotFixture fixture;
    MeasurementTreeWidget tree;
};

} // namespace

class TestMeasurementTree : public QObject
{
    Q_OBJECT

private slots:
    // The C locale formats numbers with a dot, matching expected texts such as "2.5 мм" and
    // "1.5000"; the equidistant test switches to Russian for itself.
    void init() { QLocale::setDefault(QLocale::c()); }

    void newTreeHasSixEmptyExpandedGroups()
    {
        MeasurementTreeWidget tree;
        // Captions are listed in top-level order, index 0 to 5.
        const QStringList captions{"ДЛИНЫ", "ОТКЛОНЕНИЯ", "УГЛЫ", "РАДИУСЫ", "ПАРАМЕТРЫ ПРОФИЛЯ",
                                   "ДОП. ГЕОМЕТРИИ"};
        QCOMPARE(tree.topLevelItemCount(), 6);
        for (int g = 0; g < 6; ++g) {
            QTreeWidgetItem *group = tree.topLevelItem(g);
            QCOMPARE(group->text(0), captions[g]);
            QVERIFY(group->isExpanded());
            QVERIFY(group->text(1).isEmpty());
            QVERIFY(!group->icon(0).isNull());
            QVERIFY(!(group->flags() & Qt::ItemIsEditable));
        }
        // Groups without rows are left out of the export, so six empty groups export as an empty
        // list.
        QVERIFY(exportMeasurementTree(&tree).isEmpty());
    }

    void rowsGoToTheGroupOfTheirCode_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("group");
        QTest::addColumn<bool>("complains");
        // Each row gives a type code and the top-level index it should land under; codes marked as
        // complaining fall back to group 0 and log the debug message that the test expects.
        QTest::newRow("height") << 0 << 0 << false;
        QTest::newRow("mean height") << 11 << 0 << false;
        QTest::newRow("lay flat") << 9 << 0 << true;
        QTest::newRow("none") << 37 << 0 << true;
        QTest::newRow("circle deviation") << 13 << 1 << false;
        QTest::newRow("derivative") << 19 << 1 << false;
        QTest::newRow("drawing deviation") << 35 << 1 << false;
        QTest::newRow("angle") << 6 << 2 << false;
        QTest::newRow("radius") << 8 << 3 << false;
        QTest::newRow("profile parameter") << 38 << 4 << false;
        QTest::newRow("circle") << 23 << 5 << false;
        QTest::newRow("perpendicular") << 36 << 5 << false;
    }
    void rowsGoToTheGroupOfTheirCode()
    {
        QFETCH(int, type);
        QFETCH(int, group);
        QFETCH(bool, complains);
        MeasurementPlotFixture f;
        MeasurementTreeWidget tree;
        Row m(&f.plot, type, 2.5);
        // ignoreMessage has to come before the call; a missing or unexpected debug message fails
        // the test.
        if (complains)
            QTest::ignoreMessage(QtDebugMsg, "error: do not know which measurement list to put item, use distances list");
        QTreeWidgetItem *row = tree.addMeasurement(&m);
        QCOMPARE(row->parent(), tree.topLevelItem(group));
        QCOMPARE(row->text(0), QString("Длина"));
        // UserRole holds the measurement id in column 0 and the raw double in column 1, next to
        // the display texts.
        QCOMPARE(row->data(0, Qt::UserRole).toInt(), m.id());
        QCOMPARE(row->text(1), QString("2.5 мм"));
        QCOMPARE(row->data(1, Qt::UserRole).toDouble(), 2.5);
        // Rows are not drop targets, so nothing can be dropped onto a measurement.
        QVERIFY(!(row->flags() & Qt::ItemIsDropEnabled));
    }

    void groupsShowTheMeanOfTheirRows()
    {
        MeasurementPlotFixture f;
        MeasurementTreeWidget tree;
        Row a(&f.plot, 0, 1.0), b(&f.plot, 1, 2.0);
        tree.addMeasurement(&a);
        QTreeWidgetItem *rowB = tree.addMeasurement(&b);
        // Means are refreshed only by recalculateGroups; (1.0 + 2.0) / 2 shows as "1.5000" with
        // four decimals.
        tree.recalculateGroups();
        QCOMPARE(tree.lengthsGroup->text(1), QString("1.5000"));

        b.mValue = 4;
        // updateMeasurement rewrites the row's text from b; after recalculation the mean is (1 +
        // 4) / 2 = 2.5000.
        tree.updateMeasurement(rowB, &b);
        tree.recalculateGroups();
        QCOMPARE(rowB->text(1), QString("4 мм"));
        QCOMPARE(tree.lengthsGroup->text(1), QString("2.5000"));

        // Only the lengths group has rows, so it is the single exported group: its caption and
        // mean as UTF-8 bytes, and for each row its id, item pointer and value text.
        const QList<MeasurementGroupRows> exported = exportMeasurementTree(&tree);
        QCOMPARE(exported.size(), 1);
        QCOMPARE(exported[0].name, QString("ДЛИНЫ").toUtf8());
        QCOMPARE(exported[0].value, QByteArray("2.5000"));
        QCOMPARE(exported[0].rows.size(), 2);
        QCOMPARE(exported[0].rows[1].id, b.id());
        QCOMPARE(exported[0].rows[1].item, rowB);
        QCOMPARE(exported[0].rows[1].value, QString("4 мм").toUtf8());

        // Each takeChild(0) detaches the current first row, which the test then deletes; once the
        // group is empty its mean text is cleared.
        delete tree.lengthsGroup->takeChild(0);
        delete tree.lengthsGroup->takeChild(0);
        tree.recalculateGroups();
        QVERIFY(tree.lengthsGroup->text(1).isEmpty());
    }

    void simpleColumnsShowNoMeans()
    {
        MeasurementPlotFixture f;
        MeasurementTreeWidget tree;
        // In simple-columns mode groups show no mean, and the headers change to the two captions
        // checked below.
        tree.setSimpleColumns(true);
        Row a(&f.plot, 0, 1.0);
        tree.addMeasurement(&a);
        tree.recalculateGroups();
        QVERIFY(tree.lengthsGroup->text(1).isEmpty());
        QCOMPARE(tree.headerItem()->text(0), QString("ИЗМЕРЕНИЕ"));
        QCOMPARE(tree.headerItem()->text(1), QString("ЗНАЧЕНИЕ"));
    }

    void menuEntriesDependOnTheRow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("entries");
        // Only the three line names below get "Эквидистанта" after "Удалить"; every row uses type
        // 25, so the entries depend on the row's name.
        const QStringList both{"Удалить", "Эквидистанта"};
        QTest::newRow("horizontal") << "Горизонтальная прямая" << both;
        QTest::newRow("vertical") << "Вертикальная прямая" << both;
        QTest::newRow("two points") << "Прямая по двум точкам" << both;
        QTest::newRow("other") << "Перпендикуляр" << QStringList{"Удалить"};
    }
    void menuEntriesDependOnTheRow()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, entries);
        Tree t;
        Row line(&t.fixture.plot, 25, 1.0, name);
        QTreeWidgetItem *row = t.tree.addMeasurement(&line);
        MenuProbe probe;
        t.openMenuAt(t.centreOf(row), &probe);
        QCOMPARE(probe.entries, entries);
    }

    void emptyGroupsAndEmptySpaceShowNoMenu()
    {
        Tree t;
        MenuProbe onGroup, below;
        // anglesGroup has no rows here, and the second point lies in the empty viewport below
        // every item; neither request may open a menu.
        t.openMenuAt(t.centreOf(t.tree.anglesGroup), &onGroup);
        t.openMenuAt(QPoint(50, t.tree.viewport()->height() - 5), &below);
        QVERIFY(!onGroup.shown);
        QVERIFY(!below.shown);
    }

    void clearingAGroupDeletesEveryRow()
    {
        Tree t;
        QList<Row *> rows;
        QMap<int, QTreeWidgetItem *> items;
        for (int i = 0; i < 3; ++i) {
            // Type code 7 puts these three rows under radiiGroup; other, with code 0, goes to the
            // lengths group and must survive the clear.
            rows << new Row(&t.fixture.plot, 7, i);
            items.insert(rows.last()->id(), t.tree.addMeasurement(rows.last()));
        }
        Row other(&t.fixture.plot, 0, 5);
        t.tree.addMeasurement(&other);
        QList<int> deleted;
        // As the window does: the row goes before the signal returns.
        connect(&t.tree, &MeasurementTreeWidget::deleteMeasurement, this, [&](int id) {
            deleted << id;
            // The group loses each row while the clear is still running, and the test still
            // expects all three ids in row order and an empty group.
            delete items.take(id);
        });
        MenuProbe probe;
        t.openMenuAt(t.centreOf(t.tree.radiiGroup), &probe, "Очистить");
        // A group that has rows offers only "Очистить".
        QCOMPARE(probe.entries, QStringList{"Очистить"});
        QCOMPARE(deleted, (QList<int>{rows[0]->id(), rows[1]->id(), rows[2]->id()}));
        QCOMPARE(t.tree.radiiGroup->childCount(), 0);
        QCOMPARE(t.tree.lengthsGroup->childCount(), 1);
        // The Row objects were allocated by the test, so the test frees them.
        qDeleteAll(rows);
    }

    void deleteEntryAsksForTheRowsId()
    {
        Tree t;
        Row a(&t.fixture.plot, 0, 1), b(&t.fixture.plot, 0, 2);
        t.tree.addMeasurement(&a);
        QTreeWidgetItem *rowB = t.tree.addMeasurement(&b);
        QSignalSpy deleted(&t.tree, &MeasurementTreeWidget::deleteMeasurement);
        MenuProbe probe;
        t.openMenuAt(t.centreOf(rowB), &probe, "Удалить");
        QCOMPARE(deleted.count(), 1);
        // The id comes from the row under the cursor, b's, and not from the first row of the
        // group.
        QCOMPARE(deleted[0][0].toInt(), b.id());
    }

    void equidistantDistanceTakesTheTypedPointInRussian_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }
    void equidistantDistanceTakesTheTypedPointInRussian()
    {
        QFETCH(bool, accept);
        // The Russian locale uses a comma as its decimal separator, yet the typed "0.5" must still
        // arrive as 0.5.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        Tree t;
        Row line(&t.fixture.plot, 26, 1.0, "Вертикальная прямая");
        QTreeWidgetItem *row = t.tree.addMeasurement(&line);
        QSignalSpy asked(&t.tree, &MeasurementTreeWidget::equidistant);
        QString title;
        // The dialog opens from the menu entry; answer it once it is up.
        QTimer::singleShot(50, [&] {
            // The 50 ms timer starts before the menu, so it fires while the dialog opened by the
            // menu entry is the active modal widget.
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            title = dialog->windowTitle();
            auto *spin = dialog->findChild<QDoubleSpinBox *>();
            QVERIFY(spin);
            QCOMPARE(spin->minimum(), -10000.0);
            QCOMPARE(spin->decimals(), 2);
            spin->selectAll();
            // selectAll first, so the typed text replaces the spin box's initial value.
            QTest::keyClicks(spin, "0.5");
            accept ? dialog->accept() : dialog->reject();
        });
        MenuProbe probe;
        t.openMenuAt(t.centreOf(row), &probe, "Эквидистанта");
        QCOMPARE(title, QString("Эквидистанта"));
        // A cancelled dialog emits nothing; an accepted one emits the line's id, the vertical-line
        // kind and the typed distance.
        QCOMPARE(asked.count(), accept ? 1 : 0);
        if (accept) {
            QCOMPARE(asked[0][0].toInt(), line.id());
            QCOMPARE(asked[0][1].value<E_MEASUREMENTS>(), E_MEASUREMENTS::CLICK_VERTICAL_LINE);
            QCOMPARE(asked[0][2].toDouble(), 0.5);
        }
    }

    void dropsAcrossGroupsAreIgnored()
    {
        Tree t;
        Row a(&t.fixture.plot, 0, 1), b(&t.fixture.plot, 7, 2);
        QTreeWidgetItem *rowA = t.tree.addMeasurement(&a);
        QTreeWidgetItem *rowB = t.tree.addMeasurement(&b);
        // Dropping rowA onto a row of another group and onto another group's header must both be
        // refused.
        for (QTreeWidgetItem *target : {rowB, t.tree.radiiGroup}) {
            t.tree.setCurrentItem(rowA);
            QAbstractItemModel *model = t.tree.model();
            // Index (0, 0) under top-level item 0 is rowA, the only row in lengths; its mime data
            // drives a synthetic move drop.
            QMimeData *mime = model->mimeData({model->index(0, 0, model->index(0, 0))});
            QDropEvent drop(t.centreOf(target), Qt::MoveAction, mime, Qt::LeftButton,
                            Qt::NoModifier);
            // Sent straight to the viewport, which is where the view handles drops; a refused drop
            // leaves isAccepted false.
            QCoreApplication::sendEvent(t.tree.viewport(), &drop);
            // The caller owns the object that mimeData returns, and QDropEvent does not take it
            // over.
            delete mime;
            QVERIFY(!drop.isAccepted());
            QCOMPARE(t.tree.lengthsGroup->childCount(), 1);
            QCOMPARE(t.tree.radiiGroup->childCount(), 1);
            QCOMPARE(rowA->parent(), t.tree.lengthsGroup);
        }
    }
};

ARDENTIX_TEST_MAIN(TestMeasurementTree)
#include "tst_measurementtree.moc"
