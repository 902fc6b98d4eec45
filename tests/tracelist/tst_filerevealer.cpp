/*
 * Checks how FileRevealer shows a file: through the fake file manager on a bus of its own, or,
 * with no bus or no one serving, by opening the containing folder through QDesktopServices, whose
 * file URLs the UrlCatcher records. Both records are cleared before each test, and
 * waitForSomething waits up to three seconds for either to receive anything.
 */
#include "FileManagerStandIn.h"
#include "FileRevealer.h"
#include "TraceListTestSupport.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QUrl>

using namespace TraceListTestSupport;
using namespace ModalAnswer;

// Keeps the URLs handed to the desktop's handler for files.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

class TestFileRevealer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void fileManagerGetsExactlyTheFileUrl();
    void withoutABusTheFolderIsOpened();
    void withoutAFileManagerTheFolderIsOpened();
    void missingFileHandsNothing();

private:
    bool waitForSomething();

    FileManagerStandIn fake;
    UrlCatcher catcher;
    QTemporaryDir dir;
    QString oddFile;
};

void TestFileRevealer::initTestCase()
{
    // A bus of our own, so no real file manager is ever asked.
    QVERIFY(fake.start());

    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // A name with quotes and a semicolon: the tests check it reaches the file manager as one
    // encoded URL and that no file called x appears in the working or the temporary directory.
    oddFile = dir.filePath(QStringLiteral("a\"; touch x; \".txt"));
    QVERIFY(TestEnvironment::writeFile(oddFile, "trace_type:CONTOUR\n"));
}

void TestFileRevealer::init()
{
    fake.shown.clear();
    catcher.opened.clear();
}

void TestFileRevealer::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

bool TestFileRevealer::waitForSomething()
{
    // False after 3000 ms with both records empty, which is what missingFileHandsNothing expects.
    return QTest::qWaitFor([this] { return !fake.shown.isEmpty() || !catcher.opened.isEmpty(); }, 3000);
}

void TestFileRevealer::fileManagerGetsExactlyTheFileUrl()
{
    // Through the trace list's menu entry, as a user reaches it.
    resetSettings();
    TraceList list;
    auto *trace = contourTrace(oddFile);
    list.addMainTrace(trace);
    list.openTraceFileLocation(trace->id);
    QVERIFY(waitForSomething());
    QCOMPARE(fake.shown.size(), 1);
    // One call with one URL, fully encoded, that decodes back to the same local path.
    QCOMPARE(fake.shown.first(), QStringList{QUrl::fromLocalFile(oddFile).toString(QUrl::FullyEncoded)});
    QCOMPARE(QUrl(fake.shown.first().first()).toLocalFile(), oddFile);
    QVERIFY(catcher.opened.isEmpty());
    QVERIFY(!QFile::exists(QStringLiteral("x")));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x"))));
}

void TestFileRevealer::withoutABusTheFolderIsOpened()
{
    // A connection by a name never opened is not connected, so the folder is opened at once, with
    // no waiting.
    FileRevealer(QDBusConnection(QStringLiteral("no bus"))).reveal(oddFile);
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
    QVERIFY(fake.shown.isEmpty());
    QVERIFY(!QFile::exists(QStringLiteral("x")));
}

void TestFileRevealer::withoutAFileManagerTheFolderIsOpened()
{
    // With nobody serving, the reveal falls back to the folder; serving is turned back on for the
    // following tests.
    QVERIFY(fake.setServing(false));
    FileRevealer().reveal(oddFile);
    QVERIFY(waitForSomething());
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
    QVERIFY(fake.shown.isEmpty());
    QVERIFY(fake.setServing(true));
}

void TestFileRevealer::missingFileHandsNothing()
{
    // A missing file, an empty path and a missing file with no bus: none reaches the file manager
    // or the desktop handler.
    FileRevealer().reveal(dir.filePath(QStringLiteral("never-written.txt")));
    FileRevealer().reveal(QString());
    FileRevealer(QDBusConnection(QStringLiteral("no bus"))).reveal(dir.filePath(QStringLiteral("gone.txt")));
    QVERIFY(!waitForSomething());
}

ARDENTIX_TEST_MAIN(TestFileRevealer)
#include "tst_filerevealer.moc"
