/*
 * Checks how DeviceDetector identifies the instrument from its first answer. It decides once per
 * twenty fed bytes, reporting a type through typeDetected or emitting notEnoughData, and drops the
 * bytes each decision covered. The data-driven test feeds chunks under a measurement mode and
 * compares the sequence of decisions, with each type given by its number.
 */
#include "DeviceDetector.h"
#include "Settings.h"
#include "TestEnvironment.h"

class TestDeviceDetector : public QObject
{
    Q_OBJECT

private slots:
    void decidesOncePerTwentyBytes_data();
    void decidesOncePerTwentyBytes();
    void forgetsTheBytesOfEachDecision();
};

namespace {

// Feeds the chunks and describes every decision: a type number or "none".
QStringList decisions(const QList<QByteArray> &chunks)
{
    DeviceDetector detector;
    QStringList seen;
    QObject::connect(&detector, &DeviceDetector::typeDetected,
                     [&](E_ANALYSIS_TYPE type) { seen << QString::number(type); });
    QObject::connect(&detector, &DeviceDetector::notEnoughData, [&] { seen << "none"; });
    for (const QByteArray &chunk : chunks)
        detector.feed(chunk);
    return seen;
}

} // namespace

void TestDeviceDetector::decidesOncePerTwentyBytes_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<int>("measurementMode");
    QTest::addColumn<QStringList>("expected");

    // Rows are sized so that the fed bytes reach twenty at a known point: "OK\r\n" is 4 bytes and
    // fill16 adds the other 16.
    const QByteArray fill16(16, '.');
    QTest::newRow("short OK waits") << QList<QByteArray>{"OK\r\n"} << 0 << QStringList();
    QTest::newRow("OK with 16 more bytes") << QList<QByteArray>{"OK\r\n", fill16} << 0 << QStringList{"2"};
    QTest::newRow("OK wins over DozaRode") << QList<QByteArray>{"DozaRode and OK ...."} << 0 << QStringList{"2"};
    // "Kont_518_V3\r\n" is 13 bytes and seven dots make 20, so the extra "." starts a new count
    // and brings no second decision.
    QTest::newRow("contour, mode 0") << QList<QByteArray>{"Kont_518_V3\r\n.......", "."} << 0 << QStringList{"0"};
    QTest::newRow("contour, mode 1") << QList<QByteArray>{"Kont_518_V3\r\n........"} << 1 << QStringList{"0"};
    QTest::newRow("contour, mode 2") << QList<QByteArray>{"Kont_518_V3\r\n........"} << 2 << QStringList{"1"};
    QTest::newRow("contour, mode 3") << QList<QByteArray>{"Kont_518_V3\r\n........"} << 3 << QStringList{"0"};
    QTest::newRow("small profilometer") << QList<QByteArray>{"DozaRode\r\n..........."} << 0 << QStringList{"4"};
    QTest::newRow("lower-case ok is no token") << QList<QByteArray>{"ok ok ok ok ok ok ok"} << 0 << QStringList{"none"};
    // The explicit length keeps the two leading zero bytes, and the token after them is still
    // found.
    QTest::newRow("token behind a zero byte") << QList<QByteArray>{QByteArray("\0\0DozaRode..........", 20)} << 0
                                              << QStringList{"4"};
    QTest::newRow("invalid UTF-8 around the token")
        << QList<QByteArray>{QByteArray("\xff\xfe\xc3Kont_518_V3\xe2\x82......")} << 0 << QStringList{"0"};
    // Eighteen dots plus "Do" reach 20 and are decided and dropped, so the rest of the token
    // starts a fresh count and neither decision sees "DozaRode".
    QTest::newRow("token split by a decision is lost")
        << QList<QByteArray>{QByteArray(18, '.') + "Do", "zaRode" + QByteArray(14, '.')} << 0
        << QStringList{"none", "none"};
}

void TestDeviceDetector::decidesOncePerTwentyBytes()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(int, measurementMode);
    QFETCH(QStringList, expected);

    Settings::instance().measurement_mode = measurementMode;
    QCOMPARE(decisions(chunks), expected);
}

void TestDeviceDetector::forgetsTheBytesOfEachDecision()
{
    DeviceDetector detector;
    int none = 0;
    connect(&detector, &DeviceDetector::notEnoughData, [&] { ++none; });
    // 25 bytes give one decision at twenty, and the other five are dropped with it. If they were
    // kept, 5 + 19 = 24 bytes would already decide before the single "x".
    detector.feed(QByteArray(25, 'x'));
    QCOMPARE(none, 1);
    QVERIFY(!detector.hasEnoughData());
    // Nineteen new bytes are not enough for the next decision.
    detector.feed(QByteArray(19, 'x'));
    QCOMPARE(none, 1);
    detector.feed("x");
    QCOMPARE(none, 2);
}

ARDENTIX_TEST_MAIN(TestDeviceDetector)
#include "tst_devicedetector.moc"
