/*
 * Builds a measurement window from the fixture's plot, a tree and a manager, and mirrors the
 * manager into the tree: each measurementChanged adds or updates a row kept in itemsById by id.
 * Deletions asked for by the manager or by the tree both go through deleteMeasurement, which
 * removes the tool and its row and replots. choose clears curve selections and resets cursor and
 * interactions before handing the type to the manager.
 */
#include "MeasurementHarness.h"

#include "Measurement.h"

#include <QHBoxLayout>

MeasurementHarness::MeasurementHarness(const MeasurementFactory &factory)
    : tree(new MeasurementTreeWidget(&window))
{
    tree->setHeaderLabels({QStringLiteral("ГРУППА"), QStringLiteral("ИЗМЕРЕНИЕ")});
    auto *layout = new QHBoxLayout(&window);
    layout->addWidget(&plot, 3);
    layout->addWidget(tree, 2);
    window.resize(1000, 560);
    plot.setInteractions(QCP::iRangeZoom | Plot::iRangeSelection);

    manager = new MeasurementsManager(&plot, &window, factory);
    // Two null pointers: the manager gets two trace slots with no trace objects behind them.
    manager->setTraces(QVector<AbstractTrace *>(2));
    QObject::connect(manager, &MeasurementsManager::measurementChanged, &window,
                     [this](Measurement *m) { updateMeasurementItem(m); });
    QObject::connect(manager, qOverload<Measurement *>(&MeasurementsManager::deleteMeasurement),
                     &window, [this](Measurement *m) { deleteMeasurement(m->id()); });
    QObject::connect(tree, &MeasurementTreeWidget::deleteMeasurement, &window,
                     [this](int id) { deleteMeasurement(id); });
    QObject::connect(tree, &MeasurementTreeWidget::equidistant, manager,
                     &MeasurementsManager::addEquidistant);
}

MeasurementHarness::~MeasurementHarness()
{
    // Deleted first, while the plot and window it was given still exist.
    delete manager;
    // The plot is the fixture's own member: the window must not delete it.
    plot.setParent(nullptr);
}

void MeasurementHarness::choose(E_MEASUREMENTS type, const QString &parameter)
{
    for (int i = 0; i < plot.curveCount(); ++i)
        plot.curve(i)->setSelection(QCPDataSelection());
    plot.replot();
    plot.setCursor(Qt::ArrowCursor);
    plot.setInteractions(QCP::iRangeZoom | Plot::iRangeSelection);
    manager->setMeasurementType(type, parameter);
}

void MeasurementHarness::updateMeasurementItem(Measurement *m)
{
    // A known id updates its row; an unknown one gets a new row, so the first change of a tool
    // creates its row.
    if (QTreeWidgetItem *item = itemsById.value(m->id()))
        tree->updateMeasurement(item, m);
    else
        itemsById.insert(m->id(), tree->addMeasurement(m));
    tree->recalculateGroups();
}

void MeasurementHarness::deleteMeasurement(int id)
{
    manager->deleteMeasurement(id);
    // take drops the id from the map; for an id with no row it returns null, and deleting null
    // does nothing.
    delete itemsById.take(id);
    plot.replot();
    tree->recalculateGroups();
}

int MeasurementHarness::rowCount() const
{
    int n = 0;
    for (int g = 0; g < tree->topLevelItemCount(); ++g)
        n += tree->topLevelItem(g)->childCount();
    return n;
}
