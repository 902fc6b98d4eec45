/*
 * Tests Logger and ScopedTimer. Each Logger test runs with a fresh QTemporaryDir made the working
 * directory by WorkingDirectory, because the logger's file path is the relative logs/… name.
 * logName and logFiles fake and list earlier runs' files in that folder. The cases cover line
 * format and flushing, level names, pruning down to the newest logs, discarding this run's file,
 * and concurrent writers. ScopedTimer's message is caught through Qt's message handler.
 */
#include "Logger.h"
#include "ScopedTimer.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Runs a block with the working directory switched to dir.
struct WorkingDirectory
{
    // Saves the current path before switching, and the destructor restores it, so even a QVERIFY
    // that returns early leaves later tests in the old directory.
    explicit WorkingDirectory(const QString &dir)
        : previous(QDir::currentPath())
    {
        QDir::setCurrent(dir);
    }
    ~WorkingDirectory() { QDir::setCurrent(previous); }
    QString previous;
};

// i counts seconds within a minute and days past 60: logName(61) is logs/2020_01_02_00_00_01.txt,
// and name order matches i order for every i used here.
QString logName(int i)
{
    // Distinct, ordered names in the logger's own pattern.
    return QStringLiteral("logs/2020_01_%1_00_00_%2.txt")
        .arg(1 + i / 60, 2, 10, QLatin1Char('0'))
        .arg(i % 60, 2, 10, QLatin1Char('0'));
}

QStringList logFiles(const QString &dir)
{
    // Lists plain files only, sorted by name, so subfolders such as logs/archive are not counted.
    return QDir(dir + QStringLiteral("/logs")).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestLogger : public QObject
{
    Q_OBJECT
private slots:
    void writesOneFormattedLinePerCall();
    void levelNames_data();
    void levelNames();
    void keepsNewestLogsOnRotation_data();
    void keepsNewestLogsOnRotation();
    void rotationLeavesForeignFilesAlone();
    void discardedLogLeavesTheFolderAsItWas();
    void logsFromSeveralThreadsWithoutMixingLines();
    void scopedTimerReportsElapsedMilliseconds();
};

void TestLogger::writesOneFormattedLinePerCall()
{
    QTemporaryDir tmp;
    WorkingDirectory wd(tmp.path());
    {
        Logger log;
        QVERIFY(QFileInfo(QString::fromStdString(log.fileName())).exists());
        QVERIFY(QRegularExpression(QStringLiteral("^logs/\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d\\.txt$"))
                    .match(QString::fromStdString(log.fileName())).hasMatch());
        log.log(INFO, "Start Programm");
        log.log(ERROR, QStringLiteral("Ошибка чтения").toUtf8().toStdString());
        // Flushed on return: readable before the logger closes.
        const QList<QByteArray> lines =
            TestEnvironment::readFile(QString::fromStdString(log.fileName())).split('\n');
        // Two lines, each ending in a newline, split into three parts, the last one empty.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(2).isEmpty());
        const QRegularExpression format(QStringLiteral(
            "^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] INFO: Start Programm$"));
        QVERIFY2(format.match(QString::fromUtf8(lines.at(0))).hasMatch(), lines.at(0).constData());
        // Only the tail is compared, as raw UTF-8 bytes, since the time stamp varies.
        QVERIFY(lines.at(1).endsWith("] ERROR: \xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0 "
                                     "\xD1\x87\xD1\x82\xD0\xB5\xD0\xBD\xD0\xB8\xD1\x8F"));
    }
}

void TestLogger::levelNames_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("name");
    QTest::newRow("debug") << 0 << "DEBUG";
    QTest::newRow("info") << 1 << "INFO";
    QTest::newRow("warning") << 2 << "WARNING";
    QTest::newRow("error") << 3 << "ERROR";
    QTest::newRow("critical") << 4 << "CRITICAL";
    // Levels outside 0 to 4, above or below, map to UNKNOWN.
    QTest::newRow("seven") << 7 << "UNKNOWN";
    QTest::newRow("negative") << -1 << "UNKNOWN";
}

void TestLogger::levelNames()
{
    QFETCH(int, level);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(Logger::levelName(level)), name);
}

void TestLogger::keepsNewestLogsOnRotation_data()
{
    QTest::addColumn<int>("existing");
    QTest::addColumn<int>("remaining");
    // 160 old logs lose the 8 oldest, logName(0) to logName(7), and the new log makes 153 files;
    // 152 or fewer are all kept.
    QTest::newRow("160 old logs") << 160 << 152;
    QTest::newRow("152 old logs") << 152 << 152;
    QTest::newRow("151 old logs") << 151 << 151;
}

void TestLogger::keepsNewestLogsOnRotation()
{
    QFETCH(int, existing);
    QFETCH(int, remaining);
    QTemporaryDir tmp;
    WorkingDirectory wd(tmp.path());
    for (int i = 0; i < existing; ++i)
        QVERIFY(TestEnvironment::writeFile(tmp.filePath(logName(i)), "old\n"));
    Logger log;
    const QStringList files = logFiles(tmp.path());
    QCOMPARE(files.size(), remaining + 1);
    // The oldest ones went; the newest old log and the new one stayed.
    QVERIFY(files.contains(QFileInfo(logName(existing - 1)).fileName()));
    // With 160 existing, logName(7) is the newest removed name and must be gone; when nothing is
    // removed the check is waived.
    QVERIFY(!files.contains(QFileInfo(logName(existing - remaining - 1)).fileName())
            || existing == remaining);
    QVERIFY(files.contains(QFileInfo(QString::fromStdString(log.fileName())).fileName()));
}

void TestLogger::rotationLeavesForeignFilesAlone()
{
    QTemporaryDir tmp;
    WorkingDirectory wd(tmp.path());
    for (int i = 0; i < 200; ++i)
        QVERIFY(TestEnvironment::writeFile(tmp.filePath(logName(i)), "old\n"));
    // Neither name follows the logger's date pattern, and aaa_notes sorts before every dated name,
    // so both must outlast the pruning.
    QVERIFY(TestEnvironment::writeFile(tmp.filePath(QStringLiteral("logs/aaa_notes.txt")), "mine"));
    QVERIFY(TestEnvironment::writeFile(tmp.filePath(QStringLiteral("logs/0000.txt")), "mine"));
    QVERIFY(TestEnvironment::writeFile(tmp.filePath(QStringLiteral("logs/archive/2000_01_01_00_00_00.txt")),
                                       "nested"));
    Logger log;
    QVERIFY(QFile::exists(tmp.filePath(QStringLiteral("logs/aaa_notes.txt"))));
    QVERIFY(QFile::exists(tmp.filePath(QStringLiteral("logs/0000.txt"))));
    QVERIFY(QFile::exists(tmp.filePath(QStringLiteral("logs/archive/2000_01_01_00_00_00.txt"))));
    // 152 kept old logs, this run's log and the two foreign files; the nested archive file is not
    // listed by logFiles.
    QCOMPARE(logFiles(tmp.path()).size(), 152 + 1 + 2);
}

void TestLogger::discardedLogLeavesTheFolderAsItWas()
{
    // No logs folder before: none after, and later lines go nowhere.
    {
        QTemporaryDir tmp;
        WorkingDirectory wd(tmp.path());
        Logger log;
        log.log(INFO, "before");
        QVERIFY(QFile::exists(QString::fromStdString(log.fileName())));
        log.discard();
        log.log(INFO, "after");
        QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("logs"))));
        // The whole temporary directory must be empty, hidden entries included, not only free of
        // the logs folder.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        // A second discard runs with nothing left to remove.
        log.discard();
    }
    // A logs folder of the user's: it stays, with what it held, and only this run's file goes.
    {
        QTemporaryDir tmp;
        WorkingDirectory wd(tmp.path());
        QVERIFY(TestEnvironment::writeFile(tmp.filePath(logName(0)), "old\n"));
        Logger log;
        // The user's old log plus this run's file.
        QCOMPARE(logFiles(tmp.path()).size(), 2);
        log.discard();
        QCOMPARE(logFiles(tmp.path()), QStringList{QFileInfo(logName(0)).fileName()});
        QCOMPARE(TestEnvironment::readFile(tmp.filePath(logName(0))), QByteArray("old\n"));
    }
    // An empty logs folder made before the run stays too.
    {
        QTemporaryDir tmp;
        WorkingDirectory wd(tmp.path());
        QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("logs")));
        Logger log;
        log.discard();
        QVERIFY(QFileInfo(tmp.filePath(QStringLiteral("logs"))).isDir());
        QCOMPARE(logFiles(tmp.path()), QStringList());
    }
}

void TestLogger::logsFromSeveralThreadsWithoutMixingLines()
{
    QTemporaryDir tmp;
    WorkingDirectory wd(tmp.path());
    Logger log;
    const int perThread = 2000;
    QVector<QThread *> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread writes 2000 identical lines of fixed length; any interleaving inside a line
        // would break the pattern check or the line count.
        threads.append(QThread::create([&log, t] {
            const std::string text = "thread " + std::to_string(t) + " " + std::string(100, 'x');
            for (int i = 0; i < perThread; ++i)
                log.log(INFO, text);
        }));
        threads.last()->start();
    }
    for (QThread *thread : threads) {
        // wait() returns once the thread has finished, so delete never destroys a running QThread.
        thread->wait();
        delete thread;
    }
    const QList<QByteArray> lines =
        TestEnvironment::readFile(QString::fromStdString(log.fileName())).split('\n');
    QCOMPARE(lines.size(), 4 * perThread + 1);
    // The 19 characters between the brackets fit the yyyy-MM-dd hh:mm:ss stamp matched in the
    // first test.
    const QRegularExpression whole(QStringLiteral("^\\[[^\\]]{19}\\] INFO: thread [0-3] x{100}$"));
    for (int i = 0; i < 4 * perThread; ++i)
        QVERIFY2(whole.match(QString::fromLatin1(lines.at(i))).hasMatch(), lines.at(i).constData());
}

namespace {
// qInstallMessageHandler takes a plain function pointer, which cannot capture state, so messages
// go to this file-level list.
QStringList captured;
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &text)
{
    captured.append(text);
}
} // namespace

void TestLogger::scopedTimerReportsElapsedMilliseconds()
{
    captured.clear();
    QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    {
        // ScopedTimer reports when it is destroyed at the end of its block, so each block yields
        // one message.
        ScopedTimer timer(QStringLiteral("fast step"));
    }
    {
        ScopedTimer timer(QStringLiteral("slow step"));
        QThread::msleep(30);
    }
    // The previous handler is restored before any QCOMPARE, so a failure's own message is not
    // swallowed into captured.
    qInstallMessageHandler(previous);
    QCOMPARE(captured.size(), 2);
    // Whole milliseconds; a busy machine may let the empty step cross a millisecond or two.
    const QRegularExpression fast(QStringLiteral("^\\[TIMER\\] fast step: (\\d+) ms$"));
    const QRegularExpressionMatch f = fast.match(captured.at(0));
    QVERIFY2(f.hasMatch(), qPrintable(captured.at(0)));
    QVERIFY(f.captured(1).toInt() < 30);
    const QRegularExpression slow(QStringLiteral("^\\[TIMER\\] slow step: (\\d+) ms$"));
    const QRegularExpressionMatch m = slow.match(captured.at(1));
    QVERIFY2(m.hasMatch(), qPrintable(captured.at(1)));
    // msleep(30) sleeps at least 30 ms, so the whole milliseconds reported cannot be below 30.
    QVERIFY(m.captured(1).toInt() >= 30);
}

ARDENTIX_TEST_MAIN(TestLogger)
#include "tst_logger.moc"
