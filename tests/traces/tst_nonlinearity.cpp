/*
 * Checks non-linearity correction and the building of its table. NonLinearityEliminationProcessor
 * reads an x/z table from the table file when it is constructed. At process time it subtracts the
 * interpolated z from each height, but only while the setting is on and the file still exists.
 * NonLinearityTableBuilder reads a contour trace from an open device, smooths it and saves the
 * table that the processor later reads. init deletes the table directory and turns the setting on,
 * so each test writes its own table before constructing a processor.
 */
#include "Fifo.h"
#include "TestEnvironment.h"

#include "NonLinearityEliminationProcessor.h"
#include "NonLinearityTableBuilder.h"
#include "Settings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cmath>
#include <memory>

namespace {

const QString tablePath = QStringLiteral("non_linearity/non_linearity.txt");

void writeTable(const QByteArray &content)
{
    QVERIFY(TestEnvironment::writeFile(tablePath, content));
}

TData trace(const QVector<double> &x)
{
    // Every height is 10, so each corrected height is 10 minus the table value at that x.
    return TData{x, QVector<double>(x.size(), 10)};
}

// A contour trace file of a flat surface: x, console height 40, probe reading 2500 nm.
QByteArray flatSource(int count)
{
    // Each row has x, 40 and 2500. The builder turns the last two into a height of 40 + 2500/1000
    // = 42.5.
    QByteArray rows = "trace_type:CONTOUR\npoint_count:" + QByteArray::number(count) + "\n";
    for (int i = 0; i < count; ++i)
        rows += QByteArray::number(i) + "\t40\t2500\t\n";
    return rows;
}

} // namespace

class TestNonLinearity : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QDir(QStringLiteral("non_linearity")).removeRecursively();
        // The setting is turned on for every test because settingOffAtProcessingTimeLeavesTrace
        // switches it off.
        Settings::instance().preferences.non_linearity = true;
    }

    // First value before the table, interpolation inside, last value after it.
    void correctsByInterpolatedTable()
    {
        writeTable("0\t1\n1000\t3\n");
        NonLinearityEliminationProcessor p;
        TData t = trace({-10, 500, 2000});
        p.process(t);
        // At x = -10 the first value 1 applies, giving 9. At 500 the interpolated value is 2,
        // giving 8. At 2000 the last value 3 applies, giving 7.
        QCOMPARE(t[1], (QVector<double>{9, 8, 7}));
        QCOMPARE(t[0], (QVector<double>{-10, 500, 2000}));
    }

    void otherColumnsAndLengthStay()
    {
        writeTable("0\t1\n1000\t3\n");
        NonLinearityEliminationProcessor p;
        TData t{{0, 500, 1000}, {0, 0, 0}, {4, 5, 6}};
        p.process(t);
        // Heights of 0 become -1, -2 and -3, since the correction at 0, 500 and 1000 is 1, 2 and
        // 3.
        QCOMPARE(t[1], (QVector<double>{-1, -2, -3}));
        QCOMPARE(t[2], (QVector<double>{4, 5, 6}));
    }

    void settingOffAtProcessingTimeLeavesTrace()
    {
        writeTable("0\t1\n1000\t3\n");
        NonLinearityEliminationProcessor p;
        // The setting is read when process runs, not when the processor is built.
        Settings::instance().preferences.non_linearity = false;
        TData t = trace({0, 500});
        p.process(t);
        QCOMPARE(t, trace({0, 500}));
    }

    // The table is read once; the file only has to be there.
    void fileChangesReachOnlyNewProcessors()
    {
        writeTable("0\t1\n1000\t3\n");
        NonLinearityEliminationProcessor p;
        writeTable("0\t100\n1000\t100\n");
        TData t = trace({500});
        t[0].append(600);
        t[1].append(10);
        p.process(t);
        // p still uses the first table. At 500 the value is 2, giving 8. At 600 it is 1 + 0.6·2 =
        // 2.2, giving 7.8.
        QCOMPARE(t[1], (QVector<double>{8, 7.8}));

        std::unique_ptr<IDataPostProcessor> clone(p.clone());
        TData u = trace({500, 600});
        clone->process(u);
        // The clone reads the file again and gets 100 everywhere, so 10 becomes -90.
        QCOMPARE(u[1], (QVector<double>{-90, -90}));

        QVERIFY(QFile::remove(tablePath));
        TData v = trace({500, 600});
        // With the file gone, the processor leaves traces untouched even though it still holds a
        // table.
        p.process(v);
        QCOMPARE(v, trace({500, 600}));
    }

    void tablesTooShortOrMissingAreIgnored_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("writeIt");
        QTest::newRow("no file") << QByteArray() << false;
        // Only "0 TAB 1" parses. "foo" is not a number and the last line has three fields. A
        // single point is too few to correct with.
        QTest::newRow("one usable line") << QByteArray("0\t1\nfoo\t2\n1\t2\t3\n") << true;
        QTest::newRow("empty file") << QByteArray() << true;
    }

    void tablesTooShortOrMissingAreIgnored()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, writeIt);
        if (writeIt)
            writeTable(content);
        NonLinearityEliminationProcessor p;
        TData t = trace({0, 500});
        p.process(t);
        QCOMPARE(t, trace({0, 500}));
    }

    // A hand-written table may repeat an x; that must not divide by zero.
    void equalNeighbouringXStaysFinite()
    {
        writeTable("0\t1\n500\t2\n500\t4\n1000\t5\n");
        NonLinearityEliminationProcessor p;
        TData t = trace({250, 500, 750});
        p.process(t);
        for (double z : t[1])
            QVERIFY(std::isfinite(z));
        // At 250 the value lies between 1 and 2, so 1.5. At 750 it lies between the second 500
        // entry (4) and 5, so 4.5.
        QCOMPARE(t[1][0], 10 - 1.5);
        QCOMPARE(t[1][2], 10 - 4.5);
    }

    void builderReadsThreeNumberLines()
    {
        QByteArray text = "trace_type:CONTOUR\n"
                          "12.5\t40\t2500\t\n"
                          "13\t40\n"
                          "14\t40\t1\t2\n"
                          "15\tx\t1\n"
                          "  16\t\t41\t-1000  \n";
        QBuffer device(&text);
        QVERIFY(device.open(QIODevice::ReadOnly));
        NonLinearityTableBuilder builder;
        QVERIFY(builder.readTrace(&device));
        // readTrace closes the device once it has read it.
        QVERIFY(!device.isOpen());
        QCOMPARE((*builder.sourceTable)[0], (QVector<double>{12.5, 16}));
        QCOMPARE((*builder.sourceTable)[1], (QVector<double>{42.5, 40}));
    }

    void builderRejectsAMissingDevice()
    {
        NonLinearityTableBuilder builder;
        // A null device and one that was never opened are both refused. With nothing read, smooth
        // and save fail and no file is written.
        QVERIFY(!builder.readTrace(nullptr));
        QBuffer closed;
        QVERIFY(!builder.readTrace(&closed));
        QVERIFY(!builder.smooth());
        QVERIFY(!builder.save());
        QVERIFY(!QFile::exists(tablePath));
    }

    // Smoothed at 2000 µm (1000 trimmed at each end), written as x TAB z lines that the
    // processor reads back.
    void builtTableIsReadBack()
    {
        // 5001 points give x from 0 to 5000. Smoothing trims 1000 from each end, leaving 1000 to
        // 4000: 3001 lines.
        QByteArray text = flatSource(5001);
        QBuffer device(&text);
        QVERIFY(device.open(QIODevice::ReadOnly));
        NonLinearityTableBuilder builder;
        QVERIFY(builder.readTrace(&device));
        QVERIFY(builder.smooth());
        QVERIFY(builder.save());

        const QList<QByteArray> lines = TestEnvironment::readFile(tablePath).split('\n');
        QCOMPARE(lines.first(), QByteArray("1000\t42.5"));
        QCOMPARE(lines.at(lines.size() - 2), QByteArray("4000\t42.5"));
        // The trailing newline adds one empty element to the split.
        QCOMPARE(lines.size(), 3001 + 1);
        QVERIFY(lines.last().isEmpty());

        NonLinearityEliminationProcessor p;
        QCOMPARE(p.table->at(0).size(), 3001);
        TData t = trace({2000});
        t[0].append(3000);
        t[1].append(10);
        p.process(t);
        // A flat source smooths to a constant 42.5, so both points inside the table drop by 42.5.
        QVERIFY(std::abs(t[1][0] - (10 - 42.5)) < 1e-6);
        QVERIFY(std::abs(t[1][1] - (10 - 42.5)) < 1e-6);
    }

    // A profile trace file picked by mistake (two values per row) gives no table: the
    // builder says so and the existing table stays.
    void unusableSourceKeepsExistingTable()
    {
        writeTable("0\t1\n1000\t3\n");
        QByteArray text = "trace_type:PROFILE\npoint_count:3\n0\t1\t\n1\t2\t\n2\t3\t\n";
        QBuffer device(&text);
        QVERIFY(device.open(QIODevice::ReadOnly));
        NonLinearityTableBuilder builder;
        // readTrace accepts the file, but none of its rows has three numbers, so smoothing finds
        // no data and save writes nothing.
        QVERIFY(builder.readTrace(&device));
        QVERIFY(!builder.smooth());
        QVERIFY(!builder.save());
        QCOMPARE(TestEnvironment::readFile(tablePath), QByteArray("0\t1\n1000\t3\n"));
    }

    void tableInPlaceOfAPipeIsRefused()
    {
        QVERIFY(QDir().mkpath(QStringLiteral("non_linearity")));
        // Fifo creates a named pipe at the table path. save must refuse it, and untouched confirms
        // that nothing was written into it.
        const Fifo fifo(tablePath);
        QVERIFY(fifo.made());
        QByteArray text = flatSource(5001);
        QBuffer device(&text);
        QVERIFY(device.open(QIODevice::ReadOnly));
        NonLinearityTableBuilder builder;
        QVERIFY(builder.readTrace(&device));
        QVERIFY(builder.smooth());
        QVERIFY(!builder.save());
        QVERIFY(fifo.untouched());
    }
};

ARDENTIX_TEST_MAIN(TestNonLinearity)
#include "tst_nonlinearity.moc"
