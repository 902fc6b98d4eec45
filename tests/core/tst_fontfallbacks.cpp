/*
 * Checks, for each data row, that after installFontFallbacks a Windows family name resolves
 * through QFontInfo to a real font that lists Cyrillic and holds the glyph Ж.
 */
#include "FontFallbacks.h"
#include "TestEnvironment.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

class TestFontFallbacks : public QObject
{
    Q_OBJECT
private slots:
    void windowsFontNamesRenderCyrillic_data();
    void windowsFontNamesRenderCyrillic();
};

void TestFontFallbacks::windowsFontNamesRenderCyrillic_data()
{
    QTest::addColumn<QString>("family");
    // The family of the same metrics where it is installed; empty: any with Cyrillic.
    QTest::addColumn<QString>("metricTwin");
    QTest::newRow("Arial") << "Arial" << "Liberation Sans";
    QTest::newRow("Helvetica") << "Helvetica" << "Liberation Sans";
    QTest::newRow("MS Shell Dlg 2") << "MS Shell Dlg 2" << QString();
}

void TestFontFallbacks::windowsFontNamesRenderCyrillic()
{
    QFETCH(QString, family);
    QFETCH(QString, metricTwin);
    installFontFallbacks();
    installFontFallbacks(); // a second call changes nothing

    const QFont font(family);
    // QFontInfo reports the family actually matched, which differs from the requested one when a
    // substitution applies.
    const QString used = QFontInfo(font).family();
    QVERIFY2(QFontDatabase().writingSystems(used).contains(QFontDatabase::Cyrillic), qPrintable(used));
    QVERIFY(QFontMetrics(font).inFontUcs4(U'Ж'));
    // Which branch runs depends on the fonts installed on the machine; when neither the family nor
    // its twin is present, only the Cyrillic checks above count.
    if (QFontDatabase().families().contains(family))
        QCOMPARE(used, family); // installed fonts are used themselves
    else if (!metricTwin.isEmpty() && QFontDatabase().families().contains(metricTwin))
        QCOMPARE(used, metricTwin);
}

ARDENTIX_TEST_MAIN(TestFontFallbacks)
#include "tst_fontfallbacks.moc"
