/*
 * Drives two measurement tools through a contour plot fixture as a user would and checks what they
 * produce. The extreme-point rows show that the first of several equal extremes is marked. The
 * text-placement rows answer the modal text dialog through answerTextDialog, which has to be armed
 * before the click that opens the dialog, because that click blocks until the dialog closes.
 */
#include "AdaptiveCurve.h"
#include "AgTextPlacement.h"
#include "ContourPlotFixture.h"
#include "ReperPoint.h"
#include "TestEnvironment.h"

#include <QInputDialog>
#include <QTimer>

namespace {

// Answers the next text dialog: accepts the given text, or cancels for a null text.
void answerTextDialog(const QString &text)
{
    // A zero-delay timer fires only once an event loop runs, which here is the modal dialog's own
    // loop started by the next click.
    QTimer::singleShot(0, [text] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // A null QString() rejects the dialog, while an empty but non-null string is accepted and
        // sent as the text.
        if (text.isNull()) {
            dialog->reject();
            return;
        }
        dialog->setTextValue(text);
        dialog->accept();
    });
}

} // namespace

class TestExtremePointAndText : public QObject
{
    Q_OBJECT

private slots:
    // Equal extremes: the first of them is marked.
    void extremePointOfARange_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QPointF>("expected");
        // Values reach 1 at x 1 and 3 and drop to -1 at x 5 and 7, so each expected point is the
        // earlier one: (1,1) or (5,-1).
        QTest::newRow("maximum") << 31 << QPointF(1, 1);
        QTest::newRow("minimum") << 32 << QPointF(5, -1);
    }
    void extremePointOfARange()
    {
        QFETCH(int, code);
        QFETCH(QPointF, expected);
        ContourPlotFixture f;
        AdaptiveCurve *c = f.addContour({0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 0.5, 1, 0, -1, 0, -1, 0});
        f.choose(E_MEASUREMENTS(code));
        // A single click does not finish the tool, which keeps asking for a range.
        f.click(f.pointPixel(c, 2));
        QCOMPARE(f.lastStatus(), QStringLiteral("Выделите участок профиля"));
        QVERIFY(!f.current()->isFinished());
        // Dragging from point 0 to point 8 selects the whole trace.
        f.drag(f.pointPixel(c, 0), f.pointPixel(c, 8));
        Measurement *tool = f.manager->measurements().value(0);
        QVERIFY(tool->isFinished());
        QCOMPARE(tool->reperPoints()[0]->position(), expected);
        QVERIFY(tool->reperPoints()[0]->isVisible());
        QCOMPARE(f.rows.value(tool->id())->text(0), tool->name());
        QCOMPARE(f.rows.value(tool->id())->text(1), QString());
    }

    void textToolDialog_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("placed");
        QTest::newRow("accepted") << QStringLiteral("Паз А") << true;
        QTest::newRow("cancelled") << QString() << false;
        // An accepted empty text places nothing, the same as cancelling.
        QTest::newRow("empty") << QStringLiteral("") << false;
    }
    void textToolDialog()
    {
        QFETCH(QString, answer);
        QFETCH(bool, placed);
        ContourPlotFixture f;
        f.addContour({0, 10}, {0, 1});
        f.choose(E_MEASUREMENTS::TEXT_PLACEMENT);
        const QPointF at(3, 0.5);
        answerTextDialog(answer);
        f.click(f.pixel(at));
        auto *tool = qobject_cast<AgTextPlacement *>(f.manager->measurements().value(0));
        QVERIFY(tool);
        QCOMPARE(tool->isFinished(), placed);
        QCOMPARE(tool->textItem()->visible(), placed);
        if (placed) {
            QCOMPARE(tool->textItem()->text(), answer);
            QVERIFY(qAbs(tool->textItem()->position->coords().x() - at.x()) < 0.05);
            QVERIFY(qAbs(tool->textItem()->position->coords().y() - at.y()) < 0.05);
            QCOMPARE(f.rows.value(tool->id())->text(0), QStringLiteral("Текст"));
            QCOMPARE(f.rows.value(tool->id())->text(1), QString());
        } else {
            // The next click asks again, on the same tool.
            answerTextDialog(QStringLiteral("Б"));
            f.click(f.pixel(at));
            QCOMPARE(f.manager->measurements().size(), 1);
            QVERIFY(tool->isFinished());
            QCOMPARE(tool->textItem()->text(), QStringLiteral("Б"));
        }
    }
};

ARDENTIX_TEST_MAIN(TestExtremePointAndText)
#include "tst_extremepointandtext.moc"
