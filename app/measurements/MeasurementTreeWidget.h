#pragma once

#include "MeasurementType.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTreeWidget>

class Measurement;

// One measurement row of the exported tree.
struct MeasurementRow
{
    QByteArray name;
    QByteArray value;
    QTreeWidgetItem *item = nullptr;
    int id = 0;
};

// One non-empty group of the exported tree: its caption, its mean text and its rows.
struct MeasurementGroupRows
{
    QByteArray name;
    QByteArray value;
    QList<MeasurementRow> rows;
};

// The groups with rows, in tree order.
QList<MeasurementGroupRows> exportMeasurementTree(QTreeWidget *tree);

// The result list of a contour window: six fixed groups, one row per listed
// measurement with its name and value, the mean of each group. It never creates or
// deletes measurements: the user's requests leave through its two signals.
class MeasurementTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit MeasurementTreeWidget(QWidget *parent = nullptr);

    void setSimpleColumns(bool simple);
    QTreeWidgetItem *addMeasurement(Measurement *m);
    void updateMeasurement(QTreeWidgetItem *row, Measurement *m);
    void recalculateGroups();

    QTreeWidgetItem *lengthsGroup = nullptr;
    QTreeWidgetItem *deviationsGroup = nullptr;
    QTreeWidgetItem *anglesGroup = nullptr;
    QTreeWidgetItem *radiiGroup = nullptr;
    QTreeWidgetItem *profileParametersGroup = nullptr;
    QTreeWidgetItem *additionalGeometryGroup = nullptr;

signals:
    void deleteMeasurement(int index);
    void equidistant(int index, E_MEASUREMENTS type, double distance);

protected:
    void dropEvent(QDropEvent *event) override;

private:
    void setupContextMenu();
    void setupGroups();
    void showContextMenu(const QPoint &pos);
    void deleteRow(QTreeWidgetItem *row);
    void clearGroup(QTreeWidgetItem *group);
    void askEquidistant(QTreeWidgetItem *row);
    QTreeWidgetItem *groupFor(int type) const;

    bool mSimpleColumns = false;
    const QMap<QString, int> mEquidistantTypes;
};
