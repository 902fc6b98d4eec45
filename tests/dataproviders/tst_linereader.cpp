/*
 * Checks how LineReader splits a QBuffer's bytes into lines, keeps lines whole across its refills,
 * seeks back to an earlier position, and cuts lines longer than maxLineLength. Lines come back as
 * string views and are copied into QByteArrays before they are compared.
 */
#include "TestEnvironment.h"

#include "LineReader.h"

#include <QBuffer>

namespace {

// Copies the viewed bytes into an owning array, so a collected line no longer depends on the
// reader's buffer.
QByteArray toBytes(std::string_view line)
{
    return QByteArray(line.data(), int(line.size()));
}

QList<QByteArray> allLines(QIODevice *device)
{
    LineReader lines(device);
    QList<QByteArray> result;
    while (!lines.atEnd())
        result << toBytes(lines.readLine());
    return result;
}

} // namespace

class TestLineReader : public QObject
{
    Q_OBJECT

private slots:
    void splitsLinesAndDropsTheirEnds_data();
    void splitsLinesAndDropsTheirEnds();
    void linesAcrossBufferRefillsStayWhole();
    void seekReturnsToAnEarlierLineFarBehind();
    void overlongLineIsCutAndItsRestSkipped();
};

void TestLineReader::splitsLinesAndDropsTheirEnds_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::newRow("empty") << QByteArray() << QList<QByteArray>{};
    // A final LF ends the last line without adding an empty one after it.
    QTest::newRow("LF") << QByteArray("a\nb\n") << QList<QByteArray>{"a", "b"};
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QList<QByteArray>{"a", "b"};
    QTest::newRow("no final LF") << QByteArray("a\nb") << QList<QByteArray>{"a", "b"};
    QTest::newRow("empty lines") << QByteArray("\n\nx\n") << QList<QByteArray>{"", "", "x"};
    // Only a CR right before the LF is removed; one inside the line stays.
    QTest::newRow("inner CR kept") << QByteArray("a\rb\n") << QList<QByteArray>{"a\rb"};
}

void TestLineReader::splitsLinesAndDropsTheirEnds()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<QByteArray>, lines);
    QBuffer buffer(&content);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(allLines(&buffer), lines);
}

void TestLineReader::linesAcrossBufferRefillsStayWhole()
{
    QByteArray content;
    QList<QByteArray> expected;
    // About 3.8 MB of lines of 4 to 18 bytes; the largest value, 199999 × 7919 = 1583792081, still
    // fits an int.
    for (int i = 0; i < 200000; ++i) {
        expected << QByteArray::number(i * 7919) + "\t-" + QByteArray::number(i);
        content += expected.last() + '\n';
    }
    QBuffer buffer(&content);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(allLines(&buffer), expected);
}

void TestLineReader::seekReturnsToAnEarlierLineFarBehind()
{
    QByteArray content = "head\n";
    for (int i = 0; i < 300000; ++i)
        content += QByteArray::number(i) + '\n';
    QBuffer buffer(&content);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    LineReader lines(&buffer);
    QCOMPARE(toBytes(lines.readLine()), QByteArray("head"));
    // The position after the first line is 5: the four letters of "head" plus its LF.
    const qint64 start = lines.pos();
    QCOMPARE(start, 5);
    int counted = 0;
    while (!lines.atEnd()) {
        lines.readLine();
        ++counted;
    }
    QCOMPARE(counted, 300000);
    // The position lies about 2 MB behind, yet seek succeeds and reading resumes at the line that
    // followed "head".
    QVERIFY(lines.seek(start));
    QCOMPARE(toBytes(lines.readLine()), QByteArray("0"));
    QCOMPARE(toBytes(lines.readLine()), QByteArray("1"));
}

void TestLineReader::overlongLineIsCutAndItsRestSkipped()
{
    // One line of 3·maxLineLength + 4 bytes before its LF, followed by a short line.
    QByteArray content = "1 2" + QByteArray(3 * LineReader::maxLineLength, ' ') + "9\nnext\n";
    QBuffer buffer(&content);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = allLines(&buffer);
    QCOMPARE(lines.size(), 2);
    // The cut line is exactly maxLineLength bytes of "1 2" and blanks; the trailing "9" falls in
    // the skipped rest.
    QCOMPARE(lines[0].size(), LineReader::maxLineLength);
    QVERIFY(lines[0].startsWith("1 2 "));
    QCOMPARE(lines[1], QByteArray("next"));
}

ARDENTIX_TEST_MAIN(TestLineReader)
#include "tst_linereader.moc"
