/*
 * Builds and maintains the result tree of measurements: six fixed top-level groups, each row
 * holding a measurement's name and value text, with its id in column 0 and its numeric value in
 * column 1 under Qt::UserRole. Rows are filed by measurement type, and recalculateGroups writes
 * each group's mean into the group's second column. Drag and drop may only reorder rows within
 * their group, or groups among themselves. The context menu turns deletions, group clearing and
 * equidistant requests into signals that carry the stored ids, and exportMeasurementTree reads the
 * tree back as UTF-8 text.
 */
#include "MeasurementTreeWidget.h"

#include "Constants.h"
#include "DotToCommaFilter.h"
#include "Measurement.h"
#include "MeasurementResources.h"

#include <QDebug>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QPointer>
#include <QStyledItemDelegate>

namespace {

// Keeps the cells of the simple columns read-only.
class NoEditDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Returning no editor keeps every cell in the columns it is set on from being edited.
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        return nullptr;
    }
};

// Stored under Qt::TextAlignmentRole; 1 and 2 are the values of Qt::AlignLeft and Qt::AlignRight.
constexpr int alignLeft = 1;
constexpr int alignRight = 2;

} // namespace

QList<MeasurementGroupRows> exportMeasurementTree(QTreeWidget *tree)
{
    QList<MeasurementGroupRows> groups;
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem *group = tree->topLevelItem(g);
        // Empty groups are left out of the export.
        if (group->childCount() == 0)
            continue;
        MeasurementGroupRows rows{group->text(0).toUtf8(), group->text(1).toUtf8(), {}};
        for (int i = 0; i < group->childCount(); ++i) {
            QTreeWidgetItem *row = group->child(i);
            // The row pointer and id let the caller map each exported row back to its tree item
            // and its measurement.
            rows.rows.append({row->text(0).toUtf8(), row->text(1).toUtf8(), row,
                              row->data(0, Qt::UserRole).toInt()});
        }
        groups.append(rows);
    }
    return groups;
}

MeasurementTreeWidget::MeasurementTreeWidget(QWidget *parent)
    : QTreeWidget(parent)
    , mEquidistantTypes{{QStringLiteral("Горизонтальная прямая"), 25},
                        {QStringLiteral("Вертикальная прямая"), 26},
                        {QStringLiteral("Прямая по двум точкам"), 27}}
{
    initMeasurementResources();
    // Names and values: the window's form gives the captions.
    setColumnCount(2);
    setupContextMenu();
    setupGroups();
}

void MeasurementTreeWidget::setupContextMenu()
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            &MeasurementTreeWidget::showContextMenu);
}

void MeasurementTreeWidget::setupGroups()
{
    // The table order is the top-level order of the groups, and each entry also fills the public
    // group pointer it names.
    const struct
    {
        QTreeWidgetItem **member;
        const char *caption;
        const char *icon;
    } groups[] = {
        {&lengthsGroup, "ДЛИНЫ", ":/icons/icons/hdist.png"},
        {&deviationsGroup, "ОТКЛОНЕНИЯ", ":/icons/icons/lineerr.png"},
        {&anglesGroup, "УГЛЫ", ":/icons/icons/angle.png"},
        {&radiiGroup, "РАДИУСЫ", ":/icons/icons/rad.png"},
        {&profileParametersGroup, "ПАРАМЕТРЫ ПРОФИЛЯ", ":/icons/icons/ra.svg"},
        {&additionalGeometryGroup, "ДОП. ГЕОМЕТРИИ", ":/icons/icons/Horizontal_line.png"},
    };
    for (const auto &g : groups) {
        auto *item = new QTreeWidgetItem;
        // Groups can be dragged and accept drops, but they carry no edit flag.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled
                       | Qt::ItemIsEnabled);
        item->setData(0, Qt::TextAlignmentRole, alignLeft);
        item->setData(1, Qt::TextAlignmentRole, alignRight);
        item->setText(0, QString::fromUtf8(g.caption));
        item->setData(0, Qt::DecorationRole, QIcon(QString::fromLatin1(g.icon)));
        addTopLevelItem(item);
        *g.member = item;
    }
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setFont(monospaceFont);
    expandAll();
    // The invisible root must accept drops for groups to be reordered at the top level.
    invisibleRootItem()->setFlags(invisibleRootItem()->flags() | Qt::ItemIsDropEnabled);
}

void MeasurementTreeWidget::setSimpleColumns(bool simple)
{
    mSimpleColumns = simple;
    if (simple) {
        setHeader(new QHeaderView(Qt::Horizontal, this));
        setColumnCount(2);
        setHeaderLabels({QStringLiteral("ИЗМЕРЕНИЕ"), QStringLiteral("ЗНАЧЕНИЕ")});
        // The new header knows nothing of the sizing of the one it replaces: without it
        // the first column keeps a fixed width and cuts the group captions.
        header()->setStretchLastSection(true);
        header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        auto *delegate = new NoEditDelegate(this);
        setItemDelegateForColumn(0, delegate);
        setItemDelegateForColumn(1, delegate);
    } else {
        setColumnCount(2);
    }
}

// Unknown types are filed under lengths with a debug message: 36 goes to additional geometry,
// while 37 goes to lengths.
QTreeWidgetItem *MeasurementTreeWidget::groupFor(int type) const
{
    switch (type) {
    case 0: case 1: case 2: case 3: case 11:
        return lengthsGroup;
    case 12: case 13: case 15: case 16: case 17: case 18: case 19: case 20: case 35:
        return deviationsGroup;
    case 4: case 5: case 6:
        return anglesGroup;
    case 7: case 8:
        return radiiGroup;
    case 21: case 22: case 38:
        return profileParametersGroup;
    default:
        if ((type >= 23 && type <= 34) || type == 36)
            return additionalGeometryGroup;
        qDebug() << "error: do not know which measurement list to put item, use distances list";
        return lengthsGroup;
    }
}

QTreeWidgetItem *MeasurementTreeWidget::addMeasurement(Measurement *m)
{
    auto *row = new QTreeWidgetItem;
    row->setText(0, m->name());
    // Column 0's UserRole holds the id that deletion, equidistant requests and export read back.
    // Column 1's holds the numeric value that recalculateGroups averages.
    row->setData(0, Qt::UserRole, m->id());
    row->setData(0, Qt::TextAlignmentRole, alignLeft);
    row->setText(1, m->valueText());
    row->setData(1, Qt::UserRole, m->value());
    row->setData(1, Qt::TextAlignmentRole, alignRight);
    // Rows lack ItemIsDropEnabled, so nothing can be dropped onto a row.
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
    groupFor(m->type())->addChild(row);
    return row;
}

// Only the value changes; the name, id and group stay as they were added.
void MeasurementTreeWidget::updateMeasurement(QTreeWidgetItem *row, Measurement *m)
{
    row->setText(1, m->valueText());
    row->setData(1, Qt::UserRole, m->value());
}

void MeasurementTreeWidget::recalculateGroups()
{
    if (mSimpleColumns)
        return;
    for (int g = 0; g < topLevelItemCount(); ++g) {
        QTreeWidgetItem *group = topLevelItem(g);
        const int n = group->childCount();
        if (n == 0) {
            group->setText(1, QString());
            continue;
        }
        double sum = 0;
        for (int i = 0; i < n; ++i)
            sum += group->child(i)->data(1, Qt::UserRole).toDouble();
        // The mean is of the stored values, not the texts: values 1.0 and 2.5 give "1.7500".
        group->setText(1, QString::number(sum / n, 'f', 4));
    }
}

void MeasurementTreeWidget::dropEvent(QDropEvent *event)
{
    // The dragged item is taken to be the current item.
    QTreeWidgetItem *target = itemFromIndex(indexAt(event->pos()));
    QTreeWidgetItem *source = currentItem();
    // Rows may move only within their own group, after which the group means are recomputed.
    // Groups may move only between other groups, not onto one. Every other drop is refused.
    if (target && source && target->parent() && source->parent()) {
        if (target->parent() == source->parent()) {
            QTreeWidget::dropEvent(event);
            recalculateGroups();
            return;
        }
    } else if (target && source && !target->parent() && !source->parent()) {
        if (dropIndicatorPosition() != QAbstractItemView::OnItem) {
            QTreeWidget::dropEvent(event);
            return;
        }
    }
    event->setAccepted(false);
}

void MeasurementTreeWidget::showContextMenu(const QPoint &pos)
{
    QTreeWidgetItem *item = itemAt(pos);
    if (!item)
        return;
    QMenu menu(this);
    // Rows get a delete action and, when their caption is in the equidistant map, an equidistant
    // action. Groups get a clear action only while they have rows.
    if (item->parent()) {
        menu.addAction(QStringLiteral("Удалить"), this, [this, item] { deleteRow(item); });
        if (mEquidistantTypes.contains(item->text(0)))
            menu.addAction(QStringLiteral("Эквидистанта"), this,
                           [this, item] { askEquidistant(item); });
    } else {
        if (item->childCount() == 0)
            return;
        menu.addAction(QStringLiteral("Очистить"), this, [this, item] { clearGroup(item); });
    }
    // The actions fire inside exec, before this function returns.
    menu.exec(viewport()->mapToGlobal(pos));
}

void MeasurementTreeWidget::deleteRow(QTreeWidgetItem *row)
{
    // Only the id leaves; the receiver decides what to delete.
    emit deleteMeasurement(row->data(0, Qt::UserRole).toInt());
}

void MeasurementTreeWidget::clearGroup(QTreeWidgetItem *group)
{
    // The receiver deletes each row before the signal returns: take the ids first.
    QList<int> ids;
    for (int i = 0; i < group->childCount(); ++i)
        ids << group->child(i)->data(0, Qt::UserRole).toInt();
    for (int id : qAsConst(ids))
        emit deleteMeasurement(id);
}

void MeasurementTreeWidget::askEquidistant(QTreeWidgetItem *row)
{
    const int id = row->data(0, Qt::UserRole).toInt();
    const int type = mEquidistantTypes.value(row->text(0));

    // Guarded because exec runs a nested event loop in which the dialog, a child of this widget,
    // may be deleted. In that case nothing is emitted.
    QPointer<QInputDialog> dialog = new QInputDialog(this);
    dialog->setInputMode(QInputDialog::DoubleInput);
    dialog->setWindowTitle(QStringLiteral("Эквидистанта"));
    dialog->setLabelText(QStringLiteral("Длина эквидистанты:"));
    // Accepts distances from -10000 to 10000 with two decimals, starting at 0.
    dialog->setDoubleRange(-10000, 10000);
    dialog->setDoubleDecimals(2);
    dialog->setDoubleValue(0);
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The Russian locale wants a comma: the decimal key types it.
    if (auto *spin = dialog->findChild<QDoubleSpinBox *>())
        spin->installEventFilter(new DotToCommaFilter(spin));
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return;
    // The value is read before the dialog is deleted, and it is emitted only on acceptance.
    const double distance = dialog->doubleValue();
    delete dialog;
    if (accepted)
        emit equidistant(id, E_MEASUREMENTS(type), distance);
}
