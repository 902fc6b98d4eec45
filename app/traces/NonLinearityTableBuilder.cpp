/*
 * Fills sourceTable from a three-column text trace, low-passes it into smoothedTable, and writes
 * the result as the correction file that the non-linearity step reads. Each call replaces its own
 * table, and save writes only a valid smoothed profile.
 */
#include "NonLinearityTableBuilder.h"

#include "GaussFilter.h"
#include "NonLinearityEliminationProcessor.h"
#include "ProfileTransforms.h"
#include "SaveTarget.h"

#include <QDir>
#include <QIODevice>
#include <QSaveFile>
#include <QTextStream>

#include <cfloat>

NonLinearityTableBuilder::NonLinearityTableBuilder() = default;
NonLinearityTableBuilder::~NonLinearityTableBuilder() = default;

bool NonLinearityTableBuilder::readTrace(QIODevice *device)
{
    // Both tables are reset before any check, so a failed read leaves no earlier data behind.
    sourceTable.reset(new TData(2));
    smoothedTable.reset(new TData(2));
    if (!device || !device->isOpen() || !device->isReadable())
        return false;

    const TData rows = NonLinearityEliminationProcessor::readRows(device, 3);
    // Raw x; the probe reading is in nm.
    (*sourceTable)[0] = rows[0];
    QVector<double> &heights = (*sourceTable)[1];
    heights.resize(rows[1].size());
    for (int i = 0; i < heights.size(); ++i)
        heights[i] = rows[1][i] + rows[2][i] / 1000;
    *sourceTable = Algos::splitDuplicateX(*sourceTable);
    device->close();
    return true;
}

bool NonLinearityTableBuilder::smooth()
{
    if (!sourceTable) {
        smoothedTable.reset(new TData(2));
        return false;
    }
    // DBL_MAX as the long cut-off makes this a pure low-pass at 2000.
    smoothedTable.reset(new TData(Algos::gaussFilter(*sourceTable, DBL_MAX, 2000)));
    return Algos::isValidProfile(*smoothedTable);
}

bool NonLinearityTableBuilder::save()
{
    // Writing an unusable table would replace a good one with nothing.
    if (!smoothedTable || !Algos::isValidProfile(*smoothedTable))
        return false;
    if (!QDir().mkpath(NonLinearityEliminationProcessor::folderPath))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write keeps the old table.
    QSaveFile file(NonLinearityEliminationProcessor::tableFilePath);
    if (!SaveTarget::accepts(file.fileName()) || !file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    const QVector<double> &x = (*smoothedTable)[0];
    const QVector<double> &z = (*smoothedTable)[1];
    for (int i = 0; i < x.size(); ++i)
        out << x[i] << '\t' << z[i] << '\n';
    out.flush();
    return out.status() == QTextStream::Ok && file.commit();
}
