/*
 * Checks that ProfileCalibrationDialog shows the stored reference in a micrometre spin box with
 * accept and cancel buttons. It also checks that every way of rejecting returns Rejected, and that
 * accepting returns the number the box shows. Each run is answered by runAnswered from inside the
 * dialog's own modal loop, with a guard timer in case the answer never closes it.
 */
#include "ProfileCalibrationDialog.h"
#include "TestEnvironment.h"

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// Returns the first push button whose text matches exactly, or null when none does.
QPushButton *button(QDialog *dialog, const QString &text)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Runs the dialog modally and answers it from inside the modal run.
int runAnswered(ProfileCalibrationDialog &dialog, const std::function<void(QDialog *)> &answer)
{
    // A zero-delay timer only fires once exec() has started its own event loop, so the answer runs
    // while the dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(modal == &dialog);
        answer(modal);
    });
    // Never hang the run when the answer did not close it.
    QTimer::singleShot(3000, &dialog, [&] { dialog.done(-1); });
    // If the guard fires, exec() returns -1, which is neither Accepted nor Rejected, so the
    // caller's comparison fails instead of the run hanging.
    return dialog.exec();
}

} // namespace

class TestProfileCalibrationDialog : public QObject
{
    Q_OBJECT

private slots:
    void formShowsTheReferenceInMicrometres()
    {
        QWidget parent;
        ProfileCalibrationDialog dialog(1.25, &parent);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Калибровка"));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        QVERIFY(dialog.minimumWidth() >= 300);
        auto *box = dialog.findChild<QDoubleSpinBox *>();
        QVERIFY(box);
        QCOMPARE(box->value(), 1.25);
        QCOMPARE(box->suffix(), QStringLiteral(" мкм"));
        QCOMPARE(box->decimals(), 3);
        QVERIFY(button(&dialog, QStringLiteral("Принять")));
        QVERIFY(button(&dialog, QStringLiteral("Отмена")));
    }

    // The "how" values pick the way to reject: 0 clicks the cancel button, 1 presses Escape, 2
    // closes the window.
    void rejectedRunsKeepNoValue_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Отмена") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("window closed") << 2;
    }

    void rejectedRunsKeepNoValue()
    {
        QFETCH(int, how);
        QWidget parent;
        ProfileCalibrationDialog dialog(2.5, &parent);
        const int result = runAnswered(dialog, [how](QDialog *d) {
            // The value is edited before each rejection, so every path rejects a changed form.
            d->findChild<QDoubleSpinBox *>()->setValue(7);
            if (how == 0)
                QTest::mouseClick(button(d, QStringLiteral("Отмена")), Qt::LeftButton);
            else if (how == 1)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->close();
        });
        QCOMPARE(result, int(QDialog::Rejected));
    }

    void acceptedValueIsTheShownOne_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("typed");
        QTest::addColumn<double>("accepted");
        // A typed value of -1 leaves the spin box untouched. The last two rows expect the stored
        // value clamped into the box's range, with 0 shown as 0.001 and 150 as 99.999, and value()
        // returning that shown number.
        QTest::newRow("unchanged") << 1.08 << -1.0 << 1.08;
        QTest::newRow("edited") << 1.08 << 0.4 << 0.4;
        QTest::newRow("stored 0 shows the minimum") << 0.0 << -1.0 << 0.001;
        QTest::newRow("above the range") << 150.0 << -1.0 << 99.999;
    }

    void acceptedValueIsTheShownOne()
    {
        QFETCH(double, stored);
        QFETCH(double, typed);
        QFETCH(double, accepted);
        QWidget parent;
        ProfileCalibrationDialog dialog(stored, &parent);
        const int result = runAnswered(dialog, [typed](QDialog *d) {
            if (typed >= 0)
                d->findChild<QDoubleSpinBox *>()->setValue(typed);
            QTest::mouseClick(button(d, QStringLiteral("Принять")), Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(dialog.value(), accepted);
    }
};

ARDENTIX_TEST_MAIN(TestProfileCalibrationDialog)
#include "tst_profilecalibrationdialog.moc"
