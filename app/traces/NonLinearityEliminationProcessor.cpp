/*
 * Loads a two-column correction table from a text file when the processor is made. process()
 * subtracts from each height the correction linearly interpolated at its x. readRows parses the
 * file. process() rechecks the folder, the file and the setting on each call, so turning the
 * preference off takes effect without a new processor.
 */
#include "NonLinearityEliminationProcessor.h"

#include "ProfileTransforms.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

const QString NonLinearityEliminationProcessor::folderPath = QStringLiteral("non_linearity");
const QString NonLinearityEliminationProcessor::tableFilePath =
    QStringLiteral("non_linearity/non_linearity.txt");

NonLinearityEliminationProcessor::NonLinearityEliminationProcessor()
    : IDataPostProcessor(QStringLiteral("NonLinearityEliminationProcessor"))
    , table(new TData(2))
{
    load();
}

NonLinearityEliminationProcessor::~NonLinearityEliminationProcessor() = default;

void NonLinearityEliminationProcessor::load()
{
    // Without the folder or a readable file the table keeps its two empty columns, and process()
    // then does nothing.
    if (!QDir(folderPath).exists())
        return;
    QFile file(tableFilePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    *table = readRows(&file, 2);
}

TData NonLinearityEliminationProcessor::readRows(QIODevice *device, int columns)
{
    TData rows(columns);
    QTextStream in(device);
    in.setCodec("UTF-8");
    QVector<double> values(columns);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        // A row of the wrong width is dropped whole, so the columns stay equal in length.
        if (parts.size() != columns)
            continue;
        bool ok = true;
        // The loop stops at the first field that is not a number, and the half-filled values are
        // not appended.
        for (int c = 0; c < columns && ok; ++c)
            values[c] = parts[c].toDouble(&ok);
        if (!ok)
            continue;
        for (int c = 0; c < columns; ++c)
            rows[c].append(values[c]);
    }
    return rows;
}

void NonLinearityEliminationProcessor::process(TData &data)
{
    if (!Algos::isValidProfile(data))
        return;
    const QVector<double> &tx = (*table)[0];
    const QVector<double> &tz = (*table)[1];
    const int m = tx.size();
    if (!QDir(folderPath).exists() || !Settings::instance().preferences.non_linearity || m < 2
        || !QFileInfo::exists(tableFilePath))
        return;

    const QVector<double> &x = data[0];
    QVector<double> &z = data[1];
    // One forward scan: the chain has sorted the trace by x before this step.
    int i = 0;
    // i never goes back between points, which relies on ascending x.
    for (int k = 0; k < x.size(); ++k) {
        double c = 0;
        for (;;) {
            if (i >= m - 1) {
                // Past the table's last x the last correction holds: with tx {0,100} and tz {2,4},
                // an x of 150 gets 4.
                c = tz[m - 1];
                break;
            }
            if (x[k] > tx[i + 1]) {
                ++i;
                continue;
            }
            if (i == 0 && x[k] < tx[0]) {
                // Before the first x the first correction holds.
                c = tz[0];
                break;
            }
            // Example: tx {0,100}, tz {2,4} and an x of 25 give c = 2 + 25/100 × 2 = 2.5.
            const double dx = tx[i + 1] - tx[i];
            // A hand-written table may repeat an x: take the value at that x.
            c = dx == 0 ? tz[i] : tz[i] + (x[k] - tx[i]) / dx * (tz[i + 1] - tz[i]);
            break;
        }
        z[k] -= c;
    }
}

IDataPostProcessor *NonLinearityEliminationProcessor::clone() const
{
    return new NonLinearityEliminationProcessor;
}
