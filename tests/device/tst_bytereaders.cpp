/*
 * Checks the byte readers that take values from the front of a QByteArray and shrink it, and
 * ByteCursor, which reads through an array by position. A table maps each reader's name to a call
 * returning quint32, so one data-driven test covers every width and byte order; short input reads
 * the missing bytes as 0 instead of failing.
 */
#include "ByteCursor.h"
#include "ByteReaders.h"
#include "TestEnvironment.h"

#include <functional>

Q_DECLARE_METATYPE(std::string)

class TestByteReaders : public QObject
{
    Q_OBJECT

private slots:
    void readsFromTheFrontAndRemoves_data();
    void readsFromTheFrontAndRemoves();
    void stringReadersTakeAtMostWhatIsThere();
    void cursorPeekBeyondTheEndIsZero();
};

namespace {

using Reader = std::function<quint32(QByteArray &)>;

const QMap<QString, Reader> &readers()
{
    // Built once on first use; takeChar goes through quint8 before widening, so a byte of 0xff
    // gives 255 and not a sign-extended value.
    static const QMap<QString, Reader> map{
        {"takeUInt8", [](QByteArray &b) { return takeUInt8(b); }},
        {"takeChar", [](QByteArray &b) { return quint32(quint8(takeChar(b))); }},
        {"takeUInt16BE", [](QByteArray &b) { return takeUInt16BE(b); }},
        {"takeUInt24BE", [](QByteArray &b) { return takeUInt24BE(b); }},
        {"takeUInt32BE", [](QByteArray &b) { return takeUInt32BE(b); }},
        {"takeUInt16LE", [](QByteArray &b) { return takeUInt16LE(b); }},
        {"takeUInt24LE", [](QByteArray &b) { return takeUInt24LE(b); }},
        {"takeUInt32LE", [](QByteArray &b) { return takeUInt32LE(b); }},
    };
    return map;
}

} // namespace

void TestByteReaders::readsFromTheFrontAndRemoves_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QByteArray>("rest");

    // Reading removes exactly the bytes taken: 0xff comes back as 255 and 0x01 stays.
    QTest::newRow("uint8 is unsigned") << "takeUInt8" << QByteArray::fromHex("ff01") << 0xFFu << QByteArray::fromHex("01");
    QTest::newRow("char of empty is 0") << "takeChar" << QByteArray() << 0u << QByteArray();
    QTest::newRow("16 BE") << "takeUInt16BE" << QByteArray::fromHex("1234ff") << 0x1234u << QByteArray::fromHex("ff");
    // Big-endian with one byte: it lands in the high position and the missing low byte counts as
    // 0, giving 0x1200.
    QTest::newRow("16 BE short counts missing as 0") << "takeUInt16BE" << QByteArray::fromHex("12") << 0x1200u << QByteArray();
    // The same byte read little-endian stays low: 0x0012.
    QTest::newRow("16 LE short") << "takeUInt16LE" << QByteArray::fromHex("12") << 0x0012u << QByteArray();
    QTest::newRow("24 LE leaves the rest") << "takeUInt24LE" << QByteArray::fromHex("01020304") << 0x030201u << QByteArray::fromHex("04");
    QTest::newRow("24 BE") << "takeUInt24BE" << QByteArray::fromHex("010203") << 0x010203u << QByteArray();
    QTest::newRow("32 BE high bit") << "takeUInt32BE" << QByteArray::fromHex("80000001") << 0x80000001u << QByteArray();
    QTest::newRow("32 LE all bits") << "takeUInt32LE" << QByteArray::fromHex("ffffffff00") << 0xFFFFFFFFu << QByteArray::fromHex("00");
    QTest::newRow("32 LE empty") << "takeUInt32LE" << QByteArray() << 0u << QByteArray();
}

void TestByteReaders::readsFromTheFrontAndRemoves()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, input);
    QFETCH(quint32, value);
    QFETCH(QByteArray, rest);

    QByteArray buffer = input;
    // value() looks the name up in the map, so each row's reader name must be one of its keys.
    QCOMPARE(readers().value(reader)(buffer), value);
    QCOMPARE(buffer, rest);
}

void TestByteReaders::stringReadersTakeAtMostWhatIsThere()
{
    QByteArray buffer("ab\0cd", 5);
    // The embedded NUL counts as a byte; the expected string is built with an explicit length so
    // that it keeps the NUL.
    QCOMPARE(takeString(buffer, 3), std::string("ab\0", 3));
    QCOMPARE(buffer, QByteArray("cd"));
    // Asking for more than remains returns what is there and empties the buffer.
    QCOMPARE(takeBytes(buffer, 10), QByteArray("cd"));
    QVERIFY(buffer.isEmpty());
    QCOMPARE(takeBytes(buffer, 2), QByteArray());
    QCOMPARE(takeAll(buffer), QByteArray());

    buffer = "xyz";
    // A negative count takes nothing and leaves all three bytes for takeAll.
    QCOMPARE(takeBytes(buffer, -1), QByteArray());
    QCOMPARE(takeAll(buffer), QByteArray("xyz"));
    QVERIFY(buffer.isEmpty());
}

void TestByteReaders::cursorPeekBeyondTheEndIsZero()
{
    const QByteArray bytes = QByteArray::fromHex("4142");
    ByteCursor cursor(bytes);
    // peek reads at an offset from the position without moving it: offset 1 is 0x42.
    QCOMPARE(cursor.peek(1), quint8(0x42));
    QCOMPARE(cursor.peek(2), quint8(0));
    QCOMPARE(cursor.peek(-1), quint8(0));
    // Four bytes asked from two give 0x4241 with the high bytes as 0, and the position stops at
    // the end, 2, not at 4.
    QCOMPARE(cursor.takeUInt32LE(), 0x4241u);
    QCOMPARE(cursor.remaining(), 0);
    QCOMPARE(cursor.position(), 2);
}

ARDENTIX_TEST_MAIN(TestByteReaders)
#include "tst_bytereaders.moc"
