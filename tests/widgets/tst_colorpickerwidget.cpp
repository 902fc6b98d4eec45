/*
 * Tests the colour swatch widget by clicking it with each mouse button, answering the modal colour
 * dialog it opens from a zero timer, and watching its public color field and colorChanged signal.
 * An accepted left click must store and announce the new colour once; a cancel, the other buttons
 * and a direct assignment must announce nothing. A grabbed image checks the painted outline and
 * fill.
 */
#include "ColorPickerWidget.h"
#include "TestEnvironment.h"

#include <QColorDialog>
#include <QSignalSpy>
#include <QTimer>

namespace {

// Answers the next colour dialog with `answer` (invalid: cancel); returns whether one opened.
void answerColorDialog(bool *opened, const QColor &answer)
{
    // The zero timer fires only once an event loop runs, which is the dialog's own modal loop when
    // the click opens one; with no dialog it fires at the caller's next wait and reports false.
    // The lambda copies the pointer, so `opened` must outlive that wait.
    QTimer::singleShot(0, [=] {
        auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        *opened = dialog != nullptr;
        if (!dialog)
            return;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Выбор цвета"));
        if (answer.isValid()) {
            dialog->setCurrentColor(answer);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
}

} // namespace

class TestColorPickerWidget : public QObject
{
    Q_OBJECT

private slots:
    void leftClickPicksAndAnnouncesAColour()
    {
        ColorPickerWidget swatch;
        swatch.show();
        QCOMPARE(swatch.size(), QSize(100, 30));
        QCOMPARE(swatch.color, QColor(Qt::red));
        QSignalSpy changed(&swatch, &ColorPickerWidget::colorChanged);

        bool opened = false;
        answerColorDialog(&opened, QColor(Qt::blue));
        QTest::mouseClick(&swatch, Qt::LeftButton);
        QVERIFY(opened);
        QCOMPARE(swatch.color, QColor(Qt::blue));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QColor>(), QColor(Qt::blue));
    }

    void cancelOtherButtonsAndAssignmentEmitNothing()
    {
        ColorPickerWidget swatch;
        swatch.show();
        QSignalSpy changed(&swatch, &ColorPickerWidget::colorChanged);

        bool opened = false;
        answerColorDialog(&opened, QColor());
        QTest::mouseClick(&swatch, Qt::LeftButton);
        QVERIFY(opened);
        QCOMPARE(swatch.color, QColor(Qt::red));

        for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
            // Starts true so that only the timer can clear it; the short wait below lets the timer
            // run, since no modal loop does.
            opened = true;
            answerColorDialog(&opened, QColor());
            QTest::mouseClick(&swatch, button);
            QTest::qWait(10);
            QVERIFY2(!opened, "only the left button opens the dialog");
        }

        // A plain field write, not a setter, so no signal is expected.
        swatch.color = Qt::green;
        QCOMPARE(changed.count(), 0);
    }

    void paintsItsColourInsideABlackOutline()
    {
        ColorPickerWidget swatch;
        swatch.color = QColor(10, 200, 30);
        const QImage image = swatch.grab().toImage();
        QCOMPARE(image.size(), QSize(100, 30));
        // At 100 by 30 the outline is the one-pixel border at x 0 and 99 and y 0 and 29, so (1,1)
        // to (98,28) is all fill.
        for (const QPoint &corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 29), QPoint(99, 29),
                                     QPoint(50, 0), QPoint(0, 15)})
            QCOMPARE(image.pixelColor(corner), QColor(Qt::black));
        for (const QPoint &inside : {QPoint(1, 1), QPoint(50, 15), QPoint(98, 28)})
            QCOMPARE(image.pixelColor(inside), QColor(10, 200, 30));
    }
};

ARDENTIX_TEST_MAIN(TestColorPickerWidget)
#include "tst_colorpickerwidget.moc"
