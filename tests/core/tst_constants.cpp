/*
 * Checks the shared constant tables, parameter names, pens, font and default graph colour by
 * comparing fixed entries against expected values.
 */
#include "Constants.h"
#include "Settings.h"
#include "TestEnvironment.h"

class TestConstants : public QObject
{
    Q_OBJECT
private slots:
    void tablesMapSettingsIndices();
    void parameterNamesHasAllFiftySix();
    void pensAndFont();
};

void TestConstants::tablesMapSettingsIndices()
{
    // Entries are compared by index, so reordering a table fails here even if its values are kept.
    QCOMPARE(filterCutoffs.at(0), 8000.0);
    QCOMPARE(filterCutoffs.at(1), 2500.0);
    QCOMPARE(filterCutoffs.at(4), 80.0);
    QCOMPARE(traceSpeeds.at(3), 2.0);
    QCOMPARE(traceSpeeds.at(0), 0.25);
    QCOMPARE(openGlSamples.at(0), 16.0);
    QCOMPARE(openGlSamples.at(4), 0.0);
}

void TestConstants::parameterNamesHasAllFiftySix()
{
    // With 56 entries keyed 0 to 55 no id is skipped; the QSet below then proves that all 56 names
    // are distinct.
    QCOMPARE(parameterNames.size(), 56);
    QCOMPARE(parameterNames.firstKey(), 0);
    QCOMPARE(parameterNames.lastKey(), 55);
    QCOMPARE(parameterNames.value(14), QString::fromUtf8("R\xCE\x94q(\xCE\x94q)"));
    QCOMPARE(parameterNames.value(0), QStringLiteral("Ra"));
    QCOMPARE(parameterNames.value(29), QStringLiteral("Mr2(tp2)"));
    QCOMPARE(parameterNames.value(30), QStringLiteral("Wa"));
    QCOMPARE(parameterNames.value(43), QStringLiteral("Pa"));
    QCOMPARE(parameterNames.value(55), QString::fromUtf8("P\xCE\x94" "a"));
    QSet<QString> unique(parameterNames.cbegin(), parameterNames.cend());
    QCOMPARE(unique.size(), 56);
}

void TestConstants::pensAndFont()
{
    QCOMPARE(monospaceFont.family(), QStringLiteral("Monospace"));
    QCOMPARE(blackPen.color(), QColor(Qt::black));
    // Width 0 makes a Qt cosmetic pen, drawn one pixel wide at any zoom.
    QCOMPARE(blackPen.width(), 0);
    QCOMPARE(blackPen.capStyle(), Qt::SquareCap);
    QCOMPARE(blackPen.joinStyle(), Qt::BevelJoin);
    QCOMPARE(greenPen.color(), QColor(Qt::green));
    QCOMPARE(magentaDashPen.style(), Qt::DashLine);
    QCOMPARE(magentaDashPen.width(), 1);
    QCOMPARE(defaultGraphColor, QStringLiteral("#0048ba"));
}

ARDENTIX_TEST_MAIN(TestConstants)
#include "tst_constants.moc"
