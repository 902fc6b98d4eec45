#include "TestEnvironment.h"

#include "ContourTrace.h"
#include "FileDataProvider.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Reads under a limit of the address space, as on a machine that does not overcommit
// memory. The read runs in a forked child, so that the limit binds it alone; this file
// holds nothing else, so no pool thread exists yet when the child is forked.
class TestFileReadMemoryLimit : public QObject
{
    Q_OBJECT

private slots:
    void hugeCountInALargeFileEndsInAnError();
};

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif
#else
constexpr bool addressSanitizer = false;
#endif

enum ChildOutcome { ErrorAndEnd = 0, EndWithoutError = 1, NoEnd = 2, NoLimit = 3 };

// In the child: reads path as a contour trace under the limit; the outcome is the exit code.
[[noreturn]] void readUnderLimit(const QString &path, rlim_t bytes)
{
    const rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        _exit(NoLimit);
    ContourTrace trace(CONTOUR);
    FileDataProvider provider(path);
    bool error = false;
    bool finished = false;
    QObject::connect(&provider, &DataProvider::dataReadError, [&error] { error = true; });
    QObject::connect(&provider, &DataProvider::dataReadFinished, [&finished] { finished = true; });
    provider.readData(&trace);
    QElapsedTimer clock;
    clock.start();
    while (!finished && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Leave without unwinding: a worker that never ended would hold the provider's destructor.
    _exit(!finished ? NoEnd : error ? ErrorAndEnd : EndWithoutError);
}

} // namespace

void TestFileReadMemoryLimit::hugeCountInALargeFileEndsInAnError()
{
    if (addressSanitizer)
        QSKIP("AddressSanitizer keeps terabytes of shadow memory mapped: under a limit of the "
              "address space no allocation succeeds at all");
    // 60 MB of rows under a count of 2·10^9 points.
    const QString path = QDir::current().filePath(QStringLiteral("huge.txt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("trace_type:CONTOUR\ncontroler_name:\ncreation_date:\npoint_count:2000000000\n");
        QByteArray block;
        // Blanks after the values keep the rows few, so the read itself is short.
        const QByteArray row = "1234.56789012345\t-0.00123456789012\t0\t" + QByteArray(560, ' ') + '\n';
        while (block.size() < (1 << 20))
            block += row;
        while (file.size() < 60 * 1000 * 1000)
            QVERIFY(file.write(block) == block.size());
    }

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0)
        readUnderLimit(path, rlim_t(2) << 30);

    int status = 0;
    QElapsedTimer clock;
    clock.start();
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && clock.elapsed() < 20000)
        QThread::msleep(20);
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        QFAIL("the reading child did not end");
    }
    QFile::remove(path);
    QVERIFY2(WIFEXITED(status), "the reading child crashed");
    QCOMPARE(WEXITSTATUS(status), int(ErrorAndEnd));
}

ARDENTIX_TEST_MAIN(TestFileReadMemoryLimit)
#include "tst_filereadmemorylimit.moc"
