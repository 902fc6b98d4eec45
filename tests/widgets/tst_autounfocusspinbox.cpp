#include "AutoUnfocusSpinBox.h"
#include "TestEnvironment.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// A window with the box and a second widget that can hold the focus.
struct Window
{
    Window()
    {
        auto *layout = new QVBoxLayout(&widget);
        box = new AutoUnfocusSpinBox(&widget);
        box->setRange(1, 50);
        box->setValue(5);
        other = new QLineEdit(&widget);
        layout->addWidget(box);
        layout->addWidget(other);
        widget.show();
    }

    QWidget widget;
    AutoUnfocusSpinBox *box;
    QLineEdit *other;
};

} // namespace

class TestAutoUnfocusSpinBox : public QObject
{
    Q_OBJECT

private slots:
    void focusLeavesAfterAChangeOnly()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.widget));
        w.box->setFocus();
        QVERIFY(w.box->hasFocus());

        w.box->setValue(5); // no change, no signal
        QTest::qWait(20);
        QVERIFY(w.box->hasFocus());

        w.box->setValue(7);
        // Still focused while the change is delivered; gone on the next turn.
        QVERIFY(w.box->hasFocus());
        QTRY_VERIFY(!w.box->hasFocus());

        // An arrow step from the keyboard gives up the focus after that one step.
        w.box->setFocus();
        QTest::keyClick(w.widget.windowHandle(), Qt::Key_Up);
        QCOMPARE(w.box->value(), 8);
        QTRY_VERIFY(!w.box->hasFocus());
        QTest::keyClick(w.widget.windowHandle(), Qt::Key_Up);
        QCOMPARE(w.box->value(), 8);
    }

    void typingEndsAfterTheFirstChangingKey()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.widget));
        w.box->setFocus();
        w.box->selectAll();

        QTest::keyClick(w.widget.windowHandle(), Qt::Key_1);
        QCOMPARE(w.box->value(), 1);
        QTRY_VERIFY(!w.box->hasFocus());
        // The next digit is not the box's any more (it would make 12).
        QTest::keyClick(w.widget.windowHandle(), Qt::Key_2);
        QCOMPARE(w.box->value(), 1);
        auto *edit = w.box->findChild<QLineEdit *>();
        QCOMPARE(edit->selectedText(), QString());
        QCOMPARE(edit->cursorPosition(), edit->text().size());
    }
};

ARDENTIX_TEST_MAIN(TestAutoUnfocusSpinBox)
#include "tst_autounfocusspinbox.moc"
