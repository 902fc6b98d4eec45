#include "PanelBench.h"
#include "TermiteDialog.h"
#include "TestEnvironment.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextEdit>

namespace {

// The terminal on the panel's open link to a simulated contour instrument whose idle
// reports are switched off, so that the view holds only what a test sends or lets in.
struct TerminalBench
{
    PanelBench bench{PanelBench::Contour};
    std::unique_ptr<TermiteDialog> dialog;
    // Every byte the device has taken from the link.
    int taken = 0;

    bool start()
    {
        bench.onPanelBuilt = [this] {
            QObject::connect(&bench.panel->device, &Device::rowDataFromDevice, &bench,
                             [this](const QString &bytes) { taken += bytes.size(); });
        };
        if (!bench.start())
            return false;
        // The settings dialog that opens the terminal switches the keyboard control off.
        bench.receiver->blockSignals(true);
        // The idle reports end; those on their way are taken before the terminal opens.
        bench.sim.setIdleInterval(0);
        if (!allTaken())
            return false;
        bench.sim.clearReceived();
        dialog.reset(new TermiteDialog(&bench.window, &bench.panel->device));
        dialog->show();
        return QTest::qWaitForWindowExposed(dialog.get());
    }
    QPlainTextEdit *view() const { return dialog->findChild<QPlainTextEdit *>("displayPlainTextEdit"); }
    QTextEdit *input() const { return dialog->findChild<QTextEdit *>("enterTextEdit"); }
    QPushButton *button(const char *name) const { return dialog->findChild<QPushButton *>(name); }
    QStringList lines() const { return view()->toPlainText().split(QLatin1Char('\n')); }
    // True once the device has taken everything the instrument wrote; the time is a guard.
    bool allTaken() { return runUntil([this] { return taken == bench.sim.writtenBytes().size(); }, 20000); }
    void type(const QString &text) { QTest::keyClicks(input(), text); }
};

} // namespace

class TestTermiteDialog : public QObject
{
    Q_OBJECT

private slots:
    void enterSendsTheTypedCommandAndShowsTheReply()
    {
        TerminalBench t;
        QVERIFY(t.start());
        t.input()->setFocus();
        t.type(QStringLiteral("CP"));
        QVERIFY(t.bench.sim.receivedBytes().isEmpty());
        QTest::keyClick(t.input(), Qt::Key_Return);

        QVERIFY(t.bench.sim.waitForReceivedBytes(2, 2000));
        QTest::qWait(30);
        QCOMPARE(t.bench.sim.receivedBytes(), QByteArray("CP"));
        QCOMPARE(t.input()->toPlainText(), QString());
        QCOMPARE(t.lines().first(), QStringLiteral("CP"));

        // The identification reply arrives through the link and is shown by a refresh.
        QVERIFY(QTest::qWaitFor([&] { return t.lines().contains(QStringLiteral("Kont_518_V3")); }, 10000));
    }

    void pastedLinesGoOutAsOneCommand()
    {
        TerminalBench t;
        QVERIFY(t.start());
        t.input()->insertPlainText(QStringLiteral("CS\nCC"));
        QVERIFY(t.bench.sim.waitForReceivedBytes(4, 2000));
        QTest::qWait(30);
        QCOMPARE(t.bench.sim.receivedBytes(), QByteArray("CSCC"));
        QCOMPARE(t.lines().mid(0, 2), (QStringList{QStringLiteral("CS"), QStringLiteral("CC")}));
        QCOMPARE(t.input()->toPlainText(), QString());
    }

    void emptyInputSendsAndShowsNothing()
    {
        TerminalBench t;
        QVERIFY(t.start());
        QTest::mouseClick(t.button("enterPushButton"), Qt::LeftButton);
        QTest::qWait(250);
        QVERIFY(t.bench.sim.receivedBytes().isEmpty());
        QCOMPARE(t.view()->toPlainText(), QString());
    }

    void textReceivedWhileStoppedIsNeverShown()
    {
        TerminalBench t;
        QVERIFY(t.start());
        QVERIFY(!t.button("startPushButton")->isEnabled());
        QTest::mouseClick(t.button("stopPushButton"), Qt::LeftButton);
        QVERIFY(t.button("startPushButton")->isEnabled());
        QVERIFY(!t.button("stopPushButton")->isEnabled());
        t.bench.sim.write("LOST\r\n");
        QVERIFY(t.allTaken());
        QTest::mouseClick(t.button("startPushButton"), Qt::LeftButton);
        QVERIFY(!t.button("startPushButton")->isEnabled());
        t.bench.sim.write("SEEN\r\n");
        QVERIFY(QTest::qWaitFor([&] { return t.lines().contains(QStringLiteral("SEEN")); }, 10000));
        QVERIFY(!t.view()->toPlainText().contains(QStringLiteral("LOST")));
        // Neither button talks to the instrument.
        QVERIFY(t.bench.sim.receivedBytes().isEmpty());
    }

    void clearEmptiesOnlyTheView()
    {
        TerminalBench t;
        QVERIFY(t.start());
        t.dialog->appendReceived(QStringLiteral("first\n"));
        t.dialog->flushReceived();
        t.dialog->appendReceived(QStringLiteral("pending"));
        QTest::mouseClick(t.button("clearPushButton"), Qt::LeftButton);
        QCOMPARE(t.view()->toPlainText(), QString());
        t.dialog->flushReceived();
        QCOMPARE(t.view()->toPlainText(), QStringLiteral("pending"));
        QVERIFY(t.button("stopPushButton")->isEnabled());
    }

    void anEchoStartsItsOwnLineAfterAnOpenReceivedOne()
    {
        TerminalBench t;
        QVERIFY(t.start());
        t.dialog->appendReceived(QStringLiteral("partial"));
        t.dialog->flushReceived();
        t.type(QStringLiteral("CT"));
        QTest::mouseClick(t.button("enterPushButton"), Qt::LeftButton);
        QCOMPARE(t.lines().mid(0, 2), (QStringList{QStringLiteral("partial"), QStringLiteral("CT")}));
    }

    void aStreamWithoutLineEndsIsBrokenIntoShortLinesAndCapped()
    {
        TerminalBench t;
        QVERIFY(t.start());
        const QString chunk(1000, QLatin1Char('x'));
        // Far more than the view keeps, in refreshes of one chunk each.
        const int chunks = TermiteDialog::lineWidth * TermiteDialog::maximumLines / 1000 + 50;
        for (int i = 0; i < chunks; ++i) {
            t.dialog->appendReceived(chunk);
            t.dialog->flushReceived();
        }
        QTextDocument *doc = t.view()->document();
        QVERIFY(doc->blockCount() <= TermiteDialog::maximumLines);
        int longest = 0;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            longest = qMax(longest, b.length() - 1);
        QCOMPARE(longest, TermiteDialog::lineWidth);
        // A buffer that outgrew what the view can hold keeps only its newest part.
        t.dialog->appendReceived(QString(TermiteDialog::lineWidth * TermiteDialog::maximumLines * 2, QLatin1Char('y')));
        t.dialog->flushReceived();
        QVERIFY(doc->blockCount() <= TermiteDialog::maximumLines);
        QVERIFY(!doc->toPlainText().contains(QLatin1Char('x')));
    }
};

ARDENTIX_TEST_MAIN(TestTermiteDialog)
#include "tst_termitedialog.moc"
