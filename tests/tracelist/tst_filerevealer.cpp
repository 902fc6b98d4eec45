#include "FileRevealer.h"
#include "TraceListTestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

using namespace TraceListTestSupport;
using namespace ModalAnswer;

// Stands in for the desktop's file manager on a private bus, keeping what it is asked.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> shown;

public slots:
    void ShowItems(const QStringList &uris, const QString &)
    {
        shown << uris;
    }
};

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

    QProcess daemon;
    QString address;
    FakeFileManager fake;
    UrlCatcher catcher;
    QTemporaryDir dir;
    QString oddFile;
};

void TestFileRevealer::initTestCase()
{
    // A bus of our own, so no real file manager is ever asked.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QVERIFY2(daemon.waitForStarted(5000), "dbus-daemon (package dbus) is needed");
    QVERIFY(daemon.waitForReadyRead(5000));
    address = QString::fromUtf8(daemon.readLine()).trimmed();
    QVERIFY(!address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

    QDBusConnection serving = QDBusConnection::connectToBus(address, QStringLiteral("fake-file-manager"));
    QVERIFY(serving.isConnected());
    QVERIFY(serving.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake,
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(serving.registerService(FileRevealer::fileManagerService()));

    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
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
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
    daemon.kill();
    daemon.waitForFinished(3000);
}

bool TestFileRevealer::waitForSomething()
{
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
    QCOMPARE(fake.shown.first(), QStringList{QUrl::fromLocalFile(oddFile).toString(QUrl::FullyEncoded)});
    QCOMPARE(QUrl(fake.shown.first().first()).toLocalFile(), oddFile);
    QVERIFY(catcher.opened.isEmpty());
    QVERIFY(!QFile::exists(QStringLiteral("x")));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x"))));
}

void TestFileRevealer::withoutABusTheFolderIsOpened()
{
    FileRevealer(QDBusConnection(QStringLiteral("no bus"))).reveal(oddFile);
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
    QVERIFY(fake.shown.isEmpty());
    QVERIFY(!QFile::exists(QStringLiteral("x")));
}

void TestFileRevealer::withoutAFileManagerTheFolderIsOpened()
{
    QDBusConnection serving(QStringLiteral("fake-file-manager"));
    QVERIFY(serving.unregisterService(FileRevealer::fileManagerService()));
    FileRevealer().reveal(oddFile);
    QVERIFY(waitForSomething());
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
    QVERIFY(fake.shown.isEmpty());
    QVERIFY(serving.registerService(FileRevealer::fileManagerService()));
}

void TestFileRevealer::missingFileHandsNothing()
{
    FileRevealer().reveal(dir.filePath(QStringLiteral("never-written.txt")));
    FileRevealer().reveal(QString());
    FileRevealer(QDBusConnection(QStringLiteral("no bus"))).reveal(dir.filePath(QStringLiteral("gone.txt")));
    QVERIFY(!waitForSomething());
}

ARDENTIX_TEST_MAIN(TestFileRevealer)
#include "tst_filerevealer.moc"
