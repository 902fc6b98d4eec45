/*
 * Checks the about dialog: for each device type put in the Settings singleton it must show the
 * matching version label, with its heading, its title and no context help button. Its close button
 * must end exec() with Accepted, while closing the window ends it with Rejected.
 */
#include "InfoWindow.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

class TestInfoWindow : public QObject
{
    Q_OBJECT

private slots:
    void versionFollowsTheInstrumentType_data();
    void versionFollowsTheInstrumentType();
    void closeButtonEndsTheDialog();
};

void TestInfoWindow::versionFollowsTheInstrumentType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("version");
    // Worked rows: types 2, 3 and 4 show 10.0.2, and every other value, including an unlisted 7,
    // falls to 2.0.6.
    QTest::newRow("profilometer") << 2 << "10.0.2";
    QTest::newRow("additional") << 3 << "10.0.2";
    QTest::newRow("small profilometer") << 4 << "10.0.2";
    QTest::newRow("contour") << 0 << "2.0.6";
    QTest::newRow("contour profile") << 1 << "2.0.6";
    QTest::newRow("unknown") << 7 << "2.0.6";
}

void TestInfoWindow::versionFollowsTheInstrumentType()
{
    QFETCH(int, type);
    QFETCH(QString, version);
    Settings::instance().device_type = type;
    InfoWindow window;
    QStringList texts;
    for (QLabel *label : window.findChildren<QLabel *>())
        texts << label->text();
    QVERIFY2(texts.contains(QStringLiteral("Версия: ") + version), qPrintable(texts.join(" | ")));
    // The heading is expected to come first in findChildren order.
    QCOMPARE(texts.first(), QStringLiteral("Информация о программе \"Ardentix\" "));
    QCOMPARE(window.windowTitle(), QStringLiteral("О программе"));
    QVERIFY(!(window.windowFlags() & Qt::WindowContextHelpButtonHint));
}

void TestInfoWindow::closeButtonEndsTheDialog()
{
    InfoWindow window;
    // A zero-delay timer fires only once exec() has started its event loop, so the click reaches a
    // dialog that is already running.
    QTimer::singleShot(0, &window, [&window] { window.findChild<QPushButton *>()->click(); });
    QCOMPARE(window.exec(), int(QDialog::Accepted));
    // The same dialog is run a second time, now ended by closing its window.
    QTimer::singleShot(0, &window, [&window] { window.close(); });
    QCOMPARE(window.exec(), int(QDialog::Rejected));
}

ARDENTIX_TEST_MAIN(TestInfoWindow)
#include "tst_infowindow.moc"
