/*
 * Tests readCapped, which reads a QIODevice from its current position into a CappedRead holding
 * data plus tooLarge and failed flags. Anything over the byte limit comes back as tooLarge with
 * empty data. GrowingFile appends extra bytes on its first readData call, so a file can end up
 * longer than when the read began. The data rows set the starting size and that growth around a
 * 100000-byte limit. Other cases cover a seeked position, an endless device and a write-only file.
 */
#include "CappedRead.h"
#include "TestEnvironment.h"

#include <QFile>

namespace {

// A file that another writer lengthens by `growth` bytes once the reader has asked for its
// first bytes, that is, after the reader has taken its size.
class GrowingFile : public QFile
{
public:
    // growth is held until the first readData call; an empty array leaves the file as it is.
    GrowingFile(const QString &path, QByteArray growth)
        : QFile(path)
        , mGrowth(std::move(growth))
    {
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // A second QFile appends on the first read and mGrowth is then cleared, so the file grows
        // exactly once, after readCapped has taken its size. A failed append makes this read
        // return -1.
        if (!mGrowth.isEmpty()) {
            QFile writer(fileName());
            if (!writer.open(QIODevice::Append) || writer.write(mGrowth) != mGrowth.size())
                return -1;
            mGrowth.clear();
        }
        return QFile::readData(data, maxSize);
    }

private:
    QByteArray mGrowth;
};

// Repeats the letters a to z, so a byte that is lost, doubled or shifted shows up in the
// comparison; pattern(28) ends in "ab".
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

} // namespace

class TestCappedRead : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatTheFileHolds_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("growth");
        QTest::addColumn<bool>("tooLarge");
        const int limit = 100000;
        QTest::newRow("empty") << 0 << 0 << false;
        QTest::newRow("below") << limit - 1 << 0 << false;
        QTest::newRow("at") << limit << 0 << false;
        QTest::newRow("one past") << limit + 1 << 0 << true;
        // 1000 bytes growing by 99000 end at exactly the limit and are accepted; growing by 99001,
        // as in the next row, ends one byte past it.
        QTest::newRow("grows within") << 1000 << limit - 1000 << false;
        QTest::newRow("grows to one past") << 1000 << limit - 999 << true;
        QTest::newRow("grows from empty far past") << 0 << 3 * limit << true;
        QTest::newRow("at, then grows one") << limit << 1 << true;
    }

    void readsWhatTheFileHolds()
    {
        QFETCH(int, size);
        QFETCH(int, growth);
        QFETCH(bool, tooLarge);
        const qint64 limit = 100000;
        const QByteArray all = pattern(size + growth);
        const QString path = QStringLiteral("file.bin");
        QVERIFY(TestEnvironment::writeFile(path, all.left(size)));
        // The file starts with the first size bytes and gains the rest on the first read, so an
        // accepted result must equal all.
        GrowingFile file(path, all.mid(size));
        QVERIFY(file.open(QIODevice::ReadOnly));

        const CappedRead read = readCapped(file, limit);
        QCOMPARE(read.tooLarge, tooLarge);
        QVERIFY(!read.failed);
        QCOMPARE(read.data, tooLarge ? QByteArray() : all);
        // The buffer is the file's size, not the limit's.
        if (!tooLarge && growth == 0)
            QCOMPARE(read.data.capacity(), size);
        QVERIFY(read.data.capacity() <= limit);
    }

    // From where the device stands, as QIODevice::readAll would.
    void readsFromThePosition()
    {
        QVERIFY(TestEnvironment::writeFile(QStringLiteral("file.bin"), "headerbody"));
        QFile file(QStringLiteral("file.bin"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Skipping the six bytes of "header" leaves four, which a limit of 4 still accepts.
        QVERIFY(file.seek(6));
        QCOMPARE(readCapped(file, 4).data, QByteArray("body"));
    }

    // A device node tells no size and never ends: it is refused at the limit.
    void endlessDeviceIsRefused()
    {
        QFile zero(QStringLiteral("/dev/zero"));
        if (!zero.open(QIODevice::ReadOnly))
            QSKIP("no /dev/zero");
        const CappedRead read = readCapped(zero, 1 << 20);
        QVERIFY(read.tooLarge);
        QVERIFY(read.data.isEmpty());
    }

    void unreadableDeviceFails()
    {
        QFile file(QStringLiteral("file.bin"));
        QVERIFY(TestEnvironment::writeFile(file.fileName(), "data"));
        // Opened for writing only, the file cannot be read, which must come back as failed and not
        // as too large.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
        const CappedRead read = readCapped(file, 100);
        QVERIFY(read.failed);
        QVERIFY(!read.tooLarge);
    }
};

ARDENTIX_TEST_MAIN(TestCappedRead)
#include "tst_cappedread.moc"
