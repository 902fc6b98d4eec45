/*
 * Checks that the trace saver writes each trace kind as text that matches a stored golden file,
 * that the point format exports post-processed x and height only, and that refused or failing
 * saves leave existing files alone. Factory functions build fixed traces, and a data-driven test
 * picks one by function pointer, saves it into the working directory and compares the result with
 * its golden file. Setting ARDENTIX_WRITE_GOLDEN rewrites the golden from the output before the
 * comparison. The other tests cover an unknown format or a null trace, an unopenable path in a
 * missing folder, a FIFO reached directly or through a symbolic link, and a write cut short by a
 * file-size limit.
 */
#include "Fifo.h"
#include "TestEnvironment.h"

#include "ContourTrace.h"
#include "ProfileMiniTrace.h"
#include "ProfileTrace.h"
#include "TraceSaver.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

// A fixed creation date keeps the saved text the same from run to run, since the golden files are
// compared exactly.
const QDateTime fixedDate(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::LocalTime);

// Hands addPoint a named local vector, so callers can write each point as a braced list.
void add(AbstractTrace &trace, QVector<double> point)
{
    trace.addPoint(point);
}

// Three-column points mix large, tiny and negative values; 0.1 + 0.2 is not exactly 0.3 as a
// double, so the golden text shows how many digits the saver writes.
std::unique_ptr<AbstractTrace> contourTrace()
{
    auto trace = std::make_unique<ContourTrace>(CONTOUR);
    trace->needle_pressing = UP;
    trace->tool_head_radius_down = 25;
    trace->tool_head_radius_up = 2.5;
    trace->double_sided_probe_high = 22;
    trace->needle_bias = 0.0001;
    trace->rack_perpendicular = 0.00001;
    trace->x_axis_compression_ratio = 1.0000123;
    trace->y_axis_compression_ratio = 1;
    trace->displacement_coefficient = -0.031;
    trace->roughness_ratio = 6.2;
    trace->measurement_mode = 2;
    trace->controllerName = QStringLiteral("Иванов И.И.");
    trace->creationDate = fixedDate;
    add(*trace, {0, 100, 1999999});
    add(*trace, {12.5, -0.031, 1e-05});
    add(*trace, {0.1 + 0.2, 1e6, -1234567.5});
    return trace;
}

// A CONTOURPROF trace with no points, an empty controller name and a null date, so the golden
// records how empty fields are written.
std::unique_ptr<AbstractTrace> emptyContourProfTrace()
{
    auto trace = std::make_unique<ContourTrace>(CONTOURPROF);
    trace->needle_pressing = DOWN;
    trace->tool_head_radius_down = 20;
    trace->tool_head_radius_up = 20;
    trace->double_sided_probe_high = 22;
    trace->needle_bias = 0;
    trace->rack_perpendicular = 0;
    trace->x_axis_compression_ratio = 1;
    trace->y_axis_compression_ratio = 1;
    trace->displacement_coefficient = 0;
    trace->roughness_ratio = 6.2;
    trace->measurement_mode = 1;
    trace->controllerName.clear();
    trace->creationDate = QDateTime();
    return trace;
}

void setProfileFields(ProfileTrace &trace, double speed, double filter, double radius)
{
    trace.speed = speed;
    trace.filter = filter;
    trace.tool_head_radius = radius;
    trace.controllerName = QStringLiteral("Петров");
    trace.creationDate = fixedDate;
}

// The main trace gets two additional traces passed as raw pointers: one typed ADDITIONAL_TRACE
// with its own date 61 seconds later, and one with no points. The main trace then deletes them, as
// the trace type tests check.
std::unique_ptr<AbstractTrace> profileTrace()
{
    auto trace = std::make_unique<ProfileTrace>();
    setProfileFields(*trace, 0.5, 800, 2);
    add(*trace, {0, 0.25});
    add(*trace, {0.5, -0.031});
    add(*trace, {1, 1.0 / 3.0});

    auto *recorded = new ProfileTrace;
    recorded->setType(ADDITIONAL_TRACE);
    setProfileFields(*recorded, 1, 2500, 5);
    recorded->controllerName = QStringLiteral("Сидоров");
    recorded->creationDate = fixedDate.addSecs(61);
    add(*recorded, {0, 1});
    add(*recorded, {0.5, 1999999});
    trace->addAdditionalTrace(recorded);

    auto *empty = new ProfileTrace;
    setProfileFields(*empty, 0.5, 800, 2);
    trace->addAdditionalTrace(empty);
    return trace;
}

std::unique_ptr<AbstractTrace> profileMiniTrace()
{
    auto trace = std::make_unique<ProfileMiniTrace>();
    setProfileFields(*trace, 0.25, 250, 2);
    add(*trace, {0, 1e-07});
    add(*trace, {0.125, 15.875});
    return trace;
}

// An additional trace saved on its own, with no main trace attached.
std::unique_ptr<AbstractTrace> additionalTrace()
{
    auto trace = std::make_unique<ProfileTrace>();
    trace->setType(ADDITIONAL_TRACE);
    setProfileFields(*trace, 2, 8000, 10);
    add(*trace, {0, 20});
    return trace;
}

using Make = std::unique_ptr<AbstractTrace> (*)();

// TRACES_GOLDEN_DIR is joined to the slash as a string literal at compile time.
QString golden(const QString &name)
{
    return QStringLiteral(TRACES_GOLDEN_DIR "/") + name;
}

} // namespace

// Registering the function-pointer type lets QTest::addColumn and QFETCH carry the factories.
Q_DECLARE_METATYPE(Make)

class TestTraceSaver : public QObject
{
    Q_OBJECT

private slots:
    void writesTheExactTextOfEachType_data();
    void writesTheExactTextOfEachType();
    void pointFormatWritesProcessedXAndHeightOnly();
    void unknownFormatTouchesNoFile();
    void failedOpenIsReportedAndCreatesNoFolder();
    void targetThatIsNoRegularFileIsRefused_data();
    void targetThatIsNoRegularFileIsRefused();
    void failedWriteKeepsThePreviousFile();
};

void TestTraceSaver::writesTheExactTextOfEachType_data()
{
    QTest::addColumn<Make>("make");
    QTest::addColumn<QString>("file");
    QTest::newRow("contour") << Make(contourTrace) << "contour.txt";
    QTest::newRow("contourprof, empty") << Make(emptyContourProfTrace) << "contourprof_empty.txt";
    QTest::newRow("profile with additional traces") << Make(profileTrace) << "profile.txt";
    QTest::newRow("profile mini") << Make(profileMiniTrace) << "profile_mini.txt";
    QTest::newRow("additional trace alone") << Make(additionalTrace) << "additional_trace.txt";
}

void TestTraceSaver::writesTheExactTextOfEachType()
{
    QFETCH(Make, make);
    QFETCH(QString, file);
    const std::unique_ptr<AbstractTrace> trace = make();
    const QString path = QDir::current().filePath(file);
    QVERIFY(TraceSaver().save(LOCAL_FORMAT, path, trace.get()));
    const QByteArray written = TestEnvironment::readFile(path);
    // When set, the golden file is overwritten with this output, so that run only compares the
    // file with itself.
    if (qEnvironmentVariableIsSet("ARDENTIX_WRITE_GOLDEN"))
        QVERIFY(TestEnvironment::writeFile(golden(file), written));
    // Both sides are decoded from UTF-8, so a mismatch is shown as text, including the Cyrillic
    // controller names.
    QCOMPARE(QString::fromUtf8(written), QString::fromUtf8(TestEnvironment::readFile(golden(file))));
}

void TestTraceSaver::pointFormatWritesProcessedXAndHeightOnly()
{
    // The contour conversion changes every height: the export must hold converted,
    // post-processed values of two columns, not the raw three.
    const std::unique_ptr<AbstractTrace> trace = contourTrace();
    // Post-processing runs before saving, so the point export can be checked against the processed
    // table.
    trace->applyPostProcessing();
    const QString path = QDir::current().filePath(QStringLiteral("points.txt"));
    QVERIFY(TraceSaver().save(POINT_FORMAT, path, trace.get()));

    const TData data = trace->dataSnapshot();
    // Without this guard, an export of the raw heights would pass unnoticed.
    QVERIFY(data[1] != trace->rawDataSnapshot()[1]);
    QByteArray expected;
    for (int r = 0; r < data[0].size(); ++r) {
        // Seventeen significant digits round-trip a double; the rows are compared as parsed
        // numbers below, so this text only fixes the expected row count.
        expected += QString::number(data[0][r], 'g', 17).toUtf8() + '\t';
        expected += QString::number(data[1][r], 'g', 17).toUtf8() + "\t\n";
    }
    const QList<QByteArray> rows = TestEnvironment::readFile(path).split('\n');
    const QList<QByteArray> expectedRows = expected.split('\n');
    // Both texts end in a newline, so splitting leaves a trailing empty element, which the loop
    // skips with r + 1.
    QCOMPARE(rows.size(), expectedRows.size());
    for (int r = 0; r + 1 < rows.size(); ++r) {
        const QList<QByteArray> values = rows[r].split('\t');
        QCOMPARE(values.size(), 3); // x, height and the empty text after the last TAB
        QCOMPARE(values[0].toDouble(), data[0][r]);
        QCOMPARE(values[1].toDouble(), data[1][r]);
        QVERIFY(values[2].isEmpty());
    }
}

void TestTraceSaver::unknownFormatTouchesNoFile()
{
    const std::unique_ptr<AbstractTrace> trace = profileMiniTrace();
    const QString fresh = QDir::current().filePath(QStringLiteral("never.txt"));
    // The value 2 is passed as a format that the saver is expected to refuse before it creates any
    // file.
    QVERIFY(!TraceSaver().save(static_cast<DataSaveFormat>(2), fresh, trace.get()));
    QVERIFY(!QFileInfo::exists(fresh));

    const QString existing = QDir::current().filePath(QStringLiteral("kept.txt"));
    QVERIFY(TestEnvironment::writeFile(existing, "old"));
    // A refused format and a null trace must both leave the existing file at "old", so it is never
    // opened for truncation.
    QVERIFY(!TraceSaver().save(static_cast<DataSaveFormat>(-1), existing, trace.get()));
    QVERIFY(!TraceSaver().save(LOCAL_FORMAT, existing, nullptr));
    QCOMPARE(TestEnvironment::readFile(existing), QByteArray("old"));
}

void TestTraceSaver::failedOpenIsReportedAndCreatesNoFolder()
{
    const std::unique_ptr<AbstractTrace> trace = profileMiniTrace();
    const QString folder = QDir::current().filePath(QStringLiteral("missing"));
    // ignoreMessage also fails the test if this warning is not emitted, so the message is part of
    // what is checked.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
        "^TraceSaver: Cannot open file for writing: \".*/missing/trace.txt\"$")));
    QVERIFY(!TraceSaver().save(LOCAL_FORMAT, folder + QStringLiteral("/trace.txt"), trace.get()));
    // The saver must not create the missing parent folder.
    QVERIFY(!QFileInfo::exists(folder));
}

void TestTraceSaver::targetThatIsNoRegularFileIsRefused_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("trace file") << int(LOCAL_FORMAT) << false;
    QTest::newRow("point export") << int(POINT_FORMAT) << false;
    QTest::newRow("trace file, through a link") << int(LOCAL_FORMAT) << true;
}

void TestTraceSaver::targetThatIsNoRegularFileIsRefused()
{
    QFETCH(int, format);
    QFETCH(bool, throughLink);
    const std::unique_ptr<AbstractTrace> trace = profileMiniTrace();
    const Fifo fifo(QDir::current().filePath(QStringLiteral("pipe")));
    // made() must succeed first; otherwise the check on untouched() below would prove nothing.
    QVERIFY(fifo.made());
    QString path = QDir::current().filePath(QStringLiteral("pipe"));
    if (throughLink) {
        path = QDir::current().filePath(QStringLiteral("link.txt"));
        // A link left over from an earlier row would make QFile::link fail, so it is removed
        // first.
        QFile::remove(path);
        // The relative target "pipe" resolves against the link's own folder, which is where the
        // FIFO sits.
        QVERIFY(QFile::link(QStringLiteral("pipe"), path));
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^TraceSaver: Cannot open file for writing: ")));
    QVERIFY(!TraceSaver().save(DataSaveFormat(format), path, trace.get()));
    QVERIFY(fifo.untouched());
    if (throughLink)
        QVERIFY(QFileInfo(path).isSymLink());
}

void TestTraceSaver::failedWriteKeepsThePreviousFile()
{
    // A disk that fills up halfway: the write fails, the old file must survive whole.
    const QString path = QDir::current().filePath(QStringLiteral("previous.txt"));
    QVERIFY(TestEnvironment::writeFile(path, "previous content\n"));
    auto big = std::make_unique<ProfileTrace>();
    // 20000 rows are far more than the 4096-byte limit set below, so the write fails partway.
    for (int i = 0; i < 20000; ++i)
        add(*big, {double(i), i * 0.001});

    // Ignoring SIGXFSZ makes a write past the file-size limit fail with an error instead of
    // killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    // Only the soft limit is lowered, and it is restored before any check, because a failing
    // QVERIFY returns at once and would leave the limit in place.
    small.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^TraceSaver: Cannot write file: ")));
    const bool saved = TraceSaver().save(LOCAL_FORMAT, path, big.get());
    setrlimit(RLIMIT_FSIZE, &before);

    QVERIFY(!saved);
    QCOMPARE(TestEnvironment::readFile(path), QByteArray("previous content\n"));
    // Exactly one file matches previous.txt*, so no temporary file is left beside the kept one.
    QCOMPARE(QDir::current().entryList(QStringList() << QStringLiteral("previous.txt*"), QDir::Files).size(), 1);
}

ARDENTIX_TEST_MAIN(TestTraceSaver)
#include "tst_tracesaver.moc"
