#pragma once

#include "MeasurementFactory.h"
#include "MeasurementPlotFixture.h"
#include "MeasurementTreeWidget.h"
#include "MeasurementsManager.h"

#include <QMap>
#include <QWidget>

// A contour plot in a window with a measurement tree and a manager, wired as the
// contour window wires them: rows follow measurementChanged, dropped and deleted
// tools lose their rows, the tree's requests reach the manager.
class MeasurementHarness : public MeasurementPlotFixture
{
public:
    explicit MeasurementHarness(const MeasurementFactory &factory);
    ~MeasurementHarness();

    // What a tool button does before the manager takes the choice.
    void choose(E_MEASUREMENTS type, const QString &parameter = QString());
    void deleteMeasurement(int id);
    QTreeWidgetItem *row(int id) const { return itemsById.value(id); }
    int rowCount() const;

    QWidget window;
    MeasurementTreeWidget *tree;
    MeasurementsManager *manager;
    QMap<int, QTreeWidgetItem *> itemsById;

private:
    void updateMeasurementItem(Measurement *m);
};
