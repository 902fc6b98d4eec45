/*
 * Checks the text DeviceStatusLine builds for the status bar. contour() is compared with
 * expectedLine, which writes x and y as micrometres divided by 1000, and the needle height as
 * console height over 1000 plus probe height over a million, each with QString::number to six
 * significant digits. The cases cover edge integers, exact rounding ties and 100000 random words.
 * profile() is checked for a z reading.
 */
#include "DeviceStatusLine.h"
#include "TestEnvironment.h"

#include <QRandomGenerator>

#include <limits>

namespace {

// The line as QString::number writes its numbers.
QString expectedLine(const QString &port, const ContourData &data)
{
    // Worked case: x 750 gives 0.75, and console 500 with probe 250 gives 0.5 + 0.00025 = 0.50025,
    // as in the first literal. With six significant digits, x 1234567 becomes 1234.57.
    QString text = QStringLiteral("Устройство %1 с показателями x: %2мм, ").arg(port, QString::number(data.x / 1000.0, 'g', 6));
    if (data.hasY)
        text += QStringLiteral("y: %1 мм, ").arg(QString::number(data.y / 1000.0, 'g', 6));
    // Dividing the probe by a million, not a thousand, lets it add fractions of a micrometre to
    // the console height in millimetres.
    text += QStringLiteral("высота иглы: %1 мм")
                .arg(QString::number(data.consoleHeight / 1000.0 + data.probeHeight / 1000000.0, 'g', 6));
    return text;
}

ContourData reading(int x, int consoleHeight, int probeHeight, bool hasY, int y)
{
    ContourData data;
    data.x = x;
    data.consoleHeight = consoleHeight;
    data.probeHeight = probeHeight;
    data.hasY = hasY;
    data.y = y;
    return data;
}

} // namespace

class TestDeviceStatusLine : public QObject
{
    Q_OBJECT

private slots:
    void numbersReadAsQStringNumberWritesThem();
    void profilometerLine();
};

void TestDeviceStatusLine::numbersReadAsQStringNumberWritesThem()
{
    const QString port = QStringLiteral("COM3");
    DeviceStatusLine status;
    status.setPortName(port);
    QCOMPARE(status.contour(reading(750, 500, 250, false, 0)),
             QStringLiteral("Устройство COM3 с показателями x: 0.75мм, высота иглы: 0.50025 мм"));

    const int min = std::numeric_limits<int>::min();
    const int max = std::numeric_limits<int>::max();
    QVector<ContourData> cases{
        reading(0, 0, 0, true, 0),
        reading(-1, -1, -1, true, -1),
        reading(999999, 999999, 999999, true, 999999),
        reading(1000000, 1000000, 1000000, true, 1000000),
        reading(2000000, 2000000, 2000000, true, 16777215),
        reading(1, 1, 1, true, 1),
        reading(5, 0, 5, false, 0),
        reading(min, min, min, true, min),
        reading(max, max, max, true, max),
        reading(1234567, 123456, 789, false, 0),
        reading(100, 0, 50, false, 0),
        // Exact ties at the seventh digit round away from zero.
        reading(1226625, 1000125, 0, true, -1226625),
        reading(1999875, 0, 1000125000, true, 1000375),
    };
    // Every magnitude the words can carry, rounding ties included.
    QRandomGenerator random(415);
    for (int i = 0; i < 100000; ++i) {
        // A random shift of 0 to 31 spreads the words over every bit length, and the fixed seed
        // makes any failure repeat. With shift 0, the cast to int can wrap a large word to a
        // negative number.
        const int shift = int(random.bounded(32));
        auto word = [&] { return int(random.generate() >> shift) * (random.bounded(2) ? 1 : -1); };
        cases << reading(word(), word(), word(), i % 2 == 0, word());
    }
    for (const ContourData &data : qAsConst(cases)) {
        const QString line = status.contour(data);
        // QCOMPARE runs only on a mismatch, so the first wrong line fails with both texts shown,
        // and the passing cases cost one string comparison each.
        if (line != expectedLine(port, data))
            QCOMPARE(line, expectedLine(port, data));
    }

    // Before any port opened the name is empty.
    QCOMPARE(DeviceStatusLine().contour(reading(0, 0, 0, false, 0)),
             QStringLiteral("Устройство  с показателями x: 0мм, высота иглы: 0 мм"));
}

void TestDeviceStatusLine::profilometerLine()
{
    DeviceStatusLine status;
    status.setPortName(QStringLiteral("/dev/ttyUSB1"));
    // z is printed as the raw integer, with no scaling to millimetres.
    QCOMPARE(status.profile(1000), QStringLiteral("Устройство /dev/ttyUSB1 с показателем z: 1000"));
    QCOMPARE(status.profile(65535), QStringLiteral("Устройство /dev/ttyUSB1 с показателем z: 65535"));
}

ARDENTIX_TEST_MAIN(TestDeviceStatusLine)
#include "tst_devicestatusline.moc"
