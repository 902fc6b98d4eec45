/*
 * Tests the static text helpers of TraceFileFormat: number formatting, the five type words,
 * reading the type from a file's first line, and the date text. number() must return exactly
 * QString::number(v, 'g', 6) whenever that form reads back to the same double; otherwise it must
 * use the fewest significant digits that do. A seeded sweep over random doubles checks both rules
 * broadly, and a locale switch checks that the default locale has no effect. No state is shared
 * between tests.
 */
#include "TestEnvironment.h"
#include "TraceFileFormat.h"
#include "Types.h"

#include <QLocale>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

class TestTraceFileFormat : public QObject
{
    Q_OBJECT

private slots:
    void numberKeepsSixDigitFormWhereItReadsBack_data();
    void numberKeepsSixDigitFormWhereItReadsBack();
    void numberAddsFewestDigitsThatReadBack_data();
    void numberAddsFewestDigitsThatReadBack();
    void numberReadsBackExactlyForAnyDouble();
    void numberIgnoresTheDefaultLocale();
    void typeWordsNameTheFiveTypes();
    void firstLineNamesTheType_data();
    void firstLineNamesTheType();
    void dateReadsOwnFormAndOlderTextForm();
};

// Values whose six-digit 'g' form already reads back exactly.
void TestTraceFileFormat::numberKeepsSixDigitFormWhereItReadsBack_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("integer") << 20.0 << "20";
    QTest::newRow("ball radius") << 15.875 << "15.875";
    QTest::newRow("small fixed") << 0.0001 << "0.0001";
    // 'g' switches to an exponent below 1e-4.
    QTest::newRow("below 1e-4 uses exponent") << 0.00001 << "1e-05";
    QTest::newRow("negative") << -0.031 << "-0.031";
    QTest::newRow("six digits") << 123456.0 << "123456";
    // A million needs seven digits in fixed form, so six-digit 'g' writes an exponent.
    QTest::newRow("one million") << 1e6 << "1e+06";
    QTest::newRow("large exponent") << 2.5e+300 << "2.5e+300";
    // Reads back as 0, which compares equal to -0.0.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan";
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << "inf";
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << "-inf";
}

void TestTraceFileFormat::numberKeepsSixDigitFormWhereItReadsBack()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(TraceFileFormat::number(value), text);
    // Byte-identical to what files written with six digits have always held.
    QCOMPARE(TraceFileFormat::number(value), QString::number(value, 'g', 6));
}

void TestTraceFileFormat::numberAddsFewestDigitsThatReadBack_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Six digits give "2e+06", which reads back as 2000000, so all seven are kept.
    QTest::newRow("raw count") << 1999999.0 << "1999999";
    QTest::newRow("tie that six digits would round") << 123456.5 << "123456.5";
    QTest::newRow("seven digits above a million") << 1234567.0 << "1234567";
    QTest::newRow("small with more digits") << 1.2345678e-05 << "1.2345678e-05";
    // Sixteen significant digits suffice here; the next row needs seventeen.
    QTest::newRow("third") << 1.0 / 3.0 << "0.3333333333333333";
    QTest::newRow("sum needing 17 digits") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("large beyond 17 digits") << 1e17 + 16.0 << "1.0000000000000002e+17";
}

void TestTraceFileFormat::numberAddsFewestDigitsThatReadBack()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(TraceFileFormat::number(value), text);
    QCOMPARE(text.toDouble(), value);
    // Fewest: one digit less does not read back.
    const int digits = text.count(QRegExp(QStringLiteral("[0-9]"))) - (text.contains('e') ? 2 : 0)
                     - (text.startsWith(QLatin1String("0.")) ? 1 : 0);
    // One digit fewer must fail to read back, which shows the chosen count is the fewest.
    QVERIFY(QString::number(value, 'g', digits - 1).toDouble() != value);
}

void TestTraceFileFormat::numberReadsBackExactlyForAnyDouble()
{
    // Fixed seed, so any failure can be repeated.
    std::mt19937_64 random(12345);
    for (int i = 0; i < 200000; ++i) {
        double value;
        // Even iterations reinterpret 64 random bits as a double, reaching every exponent.
        const quint64 bits = random();
        std::memcpy(&value, &bits, sizeof value);
        if (i % 2)
            value = double(qint64(random() % 40000000) - 20000000) / double(1 << (random() % 24));
        // Random bits can form NaN or infinity; NaN never compares equal on read-back, so these
        // are skipped.
        if (!std::isfinite(value))
            continue;
        const QString text = TraceFileFormat::number(value);
        bool ok = false;
        const double back = text.toDouble(&ok);
        // Both a successful parse and exact equality are required.
        if (!ok || back != value)
            QFAIL(qPrintable(QStringLiteral("%1 wrote %2").arg(value, 0, 'g', 17).arg(text)));
        const QString six = QString::number(value, 'g', 6);
        // Whenever the six-digit form reads back, the output must be that form and nothing longer.
        if (six.toDouble() == value && text != six)
            QFAIL(qPrintable(QStringLiteral("%1 left the six-digit form: %2").arg(six, text)));
    }
}

void TestTraceFileFormat::numberIgnoresTheDefaultLocale()
{
    // The default locale is restored before any comparison, so a failed check cannot leave it
    // changed for later tests.
    const QLocale before;
    // The Russian locale uses a comma as its decimal separator, which number() must not pick up.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QString text = TraceFileFormat::number(15.875);
    const QString precise = TraceFileFormat::number(1234567.5);
    QLocale::setDefault(before);
    QCOMPARE(text, QStringLiteral("15.875"));
    QCOMPARE(precise, QStringLiteral("1234567.5"));
}

void TestTraceFileFormat::typeWordsNameTheFiveTypes()
{
    const QStringList words = {"CONTOUR", "CONTOURPROF", "PROFILE", "ADDITIONAL_TRACE", "PROFILE_MINI"};
    // words is indexed by the type value, so this relies on CONTOUR..PROFILE_MINI being 0..4 in
    // this order.
    for (int type = CONTOUR; type <= PROFILE_MINI; ++type) {
        QCOMPARE(TraceFileFormat::typeWord(type), words[type]);
        QCOMPARE(TraceFileFormat::typeFromWord(words[type]), type);
    }
    // Types outside 0..4 give an empty word; unknown words give -1, and case and spaces count.
    QCOMPARE(TraceFileFormat::typeWord(5), QString());
    QCOMPARE(TraceFileFormat::typeWord(-1), QString());
    QCOMPARE(TraceFileFormat::typeFromWord(QStringLiteral("profile")), -1);
    QCOMPARE(TraceFileFormat::typeFromWord(QStringLiteral(" PROFILE")), -1);
    QCOMPARE(TraceFileFormat::typeFromWord(QString()), -1);
}

void TestTraceFileFormat::firstLineNamesTheType_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("type");
    // Only the first line counts, either as "trace_type:" plus a word or as a bare word; a
    // trailing CR is accepted.
    QTest::newRow("key and word") << QByteArray("trace_type:PROFILE\nspeed:1\n") << int(PROFILE);
    QTest::newRow("bare word, no line end") << QByteArray("CONTOURPROF") << int(CONTOURPROF);
    QTest::newRow("CR LF") << QByteArray("trace_type:PROFILE_MINI\r\n") << int(PROFILE_MINI);
    QTest::newRow("word on the second line") << QByteArray("\ntrace_type:CONTOUR\n") << -1;
    QTest::newRow("blank after colon") << QByteArray("trace_type: PROFILE\n") << -1;
    QTest::newRow("lower case") << QByteArray("trace_type:profile\n") << -1;
    // The byte-order mark before the key makes the line not match.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFtrace_type:PROFILE\n") << -1;
    // The explicit length keeps the embedded NUL and the bytes after it in the array.
    QTest::newRow("NUL after the word") << QByteArray("trace_type:PROFILE\0x\n", 22) << -1;
    QTest::newRow("empty") << QByteArray() << -1;
}

void TestTraceFileFormat::firstLineNamesTheType()
{
    QFETCH(QByteArray, text);
    QFETCH(int, type);
    QCOMPARE(TraceFileFormat::typeOfFirstLine(text), type);
}

void TestTraceFileFormat::dateReadsOwnFormAndOlderTextForm()
{
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::LocalTime);
    // Day-month-year with hyphens, then 24-hour time with seconds.
    QCOMPARE(TraceFileFormat::dateText(when), QStringLiteral("05-03-2024 14:07:09"));
    QCOMPARE(TraceFileFormat::parseDate(TraceFileFormat::dateText(when)), when);
    // The Qt::TextDate form is read too.
    QCOMPARE(TraceFileFormat::parseDate(when.toString(Qt::TextDate)), when);
    // Unreadable or empty text gives an invalid date, and an invalid date writes as empty text.
    QVERIFY(!TraceFileFormat::parseDate(QStringLiteral("yesterday")).isValid());
    QVERIFY(!TraceFileFormat::parseDate(QString()).isValid());
    QCOMPARE(TraceFileFormat::dateText(QDateTime()), QString());
}

ARDENTIX_TEST_MAIN(TestTraceFileFormat)
#include "tst_tracefileformat.moc"
