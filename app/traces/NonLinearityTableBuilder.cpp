#include "NonLinearityTableBuilder.h"

#include "GaussFilter.h"
#include "NonLinearityEliminationProcessor.h"
#include "ProfileTransforms.h"

#include <QDir>
#include <QIODevice>
#include <QSaveFile>
#include <QTextStream>

#include <cfloat>

NonLinearityTableBuilder::NonLinearityTableBuilder() = default;
NonLinearityTableBuilder::~NonLinearityTableBuilder() = default;

bool NonLinearityTableBuilder::readTrace(QIODevice *device)
{
    sourceTable.reset(new TData(2));
    smoothedTable.reset(new TData(2));
    if (!device || !device->isOpen() || !device->isReadable())
        return false;

    QTextStream in(device);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (parts.size() != 3)
            continue;
        bool ok[3] = {false, false, false};
        const double x = parts[0].toDouble(&ok[0]);
        const double height = parts[1].toDouble(&ok[1]);
        const double probe = parts[2].toDouble(&ok[2]);
        if (!ok[0] || !ok[1] || !ok[2])
            continue;
        // Raw x; the probe reading is in nm.
        (*sourceTable)[0].append(x);
        (*sourceTable)[1].append(height + probe / 1000);
    }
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
    QSaveFile file(NonLinearityEliminationProcessor::tableFilePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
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
