/*
 * Checks the filter that turns a decimal key press into the locale's own separator in a double
 * spin box. Keys are sent as raw press and release events so that the key code, text and modifiers
 * are exactly those of a data row. A recording filter placed behind the tested one shows which
 * presses got through and in what form. Keys that carry no text, such as arrows, must reach the
 * box as they were.
 */
#include "DotToCommaFilter.h"
#include "TestEnvironment.h"

#include <QDoubleSpinBox>
#include <QLineEdit>

namespace {

struct SeenKey
{
    int key;
    QString text;
    Qt::KeyboardModifiers modifiers;
};

// Records the key presses that get past the filters installed after it.
class KeyRecorder : public QObject
{
public:
    QVector<SeenKey> presses;

    // Returns false so each recorded event still reaches the box; the recorder only looks.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            presses.append({key->key(), key->text(), key->modifiers()});
        }
        return false;
    }
};

// Sends the events straight to the widget rather than through QTest, so the text need not match
// the key code.
void press(QWidget *widget, int key, const QString &text, Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &up);
}

} // namespace

class TestDotToCommaFilter : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a locale, a key code with the text it types and its modifiers, and what the
    // box must show after typing 5, that key and 2; the locale's decimal point decides between
    // comma and period.
    void periodKeysTypeTheLocaleDecimalSeparator_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("expectedText");
        const int shift = int(Qt::ShiftModifier);
        QTest::newRow("ru period") << "ru_RU" << int(Qt::Key_Period) << "." << 0 << "5,2";
        QTest::newRow("ru yu") << "ru_RU" << 0x42E << "ю" << 0 << "5,2";
        QTest::newRow("ru be") << "ru_RU" << 0x411 << "б" << 0 << "5,2";
        QTest::newRow("ru shift") << "ru_RU" << int(Qt::Key_Greater) << ">" << shift << "5,2";
        QTest::newRow("en period") << "en_US" << int(Qt::Key_Period) << "." << 0 << "5.2";
        QTest::newRow("en yu") << "en_US" << 0x42E << "ю" << 0 << "5.2";
        QTest::newRow("C period") << "C" << int(Qt::Key_Period) << "." << 0 << "5.2";
        QTest::newRow("C yu") << "C" << 0x42E << "ю" << 0 << "5.2";
        QTest::newRow("C shift") << "C" << int(Qt::Key_Greater) << ">" << shift << "5.2";
    }
    void periodKeysTypeTheLocaleDecimalSeparator()
    {
        QFETCH(QString, locale);
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(int, modifiers);
        QFETCH(QString, expectedText);

        QDoubleSpinBox spin;
        spin.setLocale(QLocale(locale));
        KeyRecorder recorder;
        // Qt runs an object's event filters last installed first, so the filter installed next
        // sees each key before the recorder does.
        spin.installEventFilter(&recorder);
        auto *filter = new DotToCommaFilter(&spin);
        spin.installEventFilter(filter);
        spin.show();
        spin.setFocus();
        // Selecting all makes the first digit replace whatever text the box starts with.
        spin.findChild<QLineEdit *>()->selectAll();

        press(&spin, Qt::Key_5, "5");
        press(&spin, key, typed, Qt::KeyboardModifiers(modifiers));
        press(&spin, Qt::Key_2, "2");

        QCOMPARE(spin.text(), expectedText);
        QCOMPARE(spin.value(), 5.2);
        // The separator press keeps the pressed modifiers; the original never got through.
        QCOMPARE(recorder.presses.size(), 3);
        // Each of the three presses is recorded once; row 1 is the middle key, seen after the
        // filter replaced it.
        const SeenKey separator = recorder.presses.at(1);
        const QChar decimal = QLocale(locale).decimalPoint();
        QCOMPARE(separator.text, QString(decimal));
        // A comma separator must arrive as Key_Comma; for these locales the only other answer is
        // Key_Period.
        QCOMPARE(separator.key, int(decimal == ',' ? Qt::Key_Comma : Qt::Key_Period));
        QCOMPARE(int(separator.modifiers), modifiers);
    }

    void keysWithoutTextPassUnchanged()
    {
        QDoubleSpinBox spin;
        spin.setLocale(QLocale("ru_RU"));
        spin.installEventFilter(new DotToCommaFilter(&spin));
        spin.setValue(1.5);
        spin.show();
        spin.setFocus();
        QLineEdit *edit = spin.findChild<QLineEdit *>();
        // The cursor starts at the end so that Left must move it back by exactly one place.
        edit->setCursorPosition(edit->text().size());

        QTest::keyClick(&spin, Qt::Key_Left);
        QCOMPARE(edit->cursorPosition(), edit->text().size() - 1);
        QTest::keyClick(&spin, Qt::Key_Up);
        // Up adds one single step, 1 by default, so 1.5 becomes 2.5 and shows the arrow key was
        // not swallowed.
        QCOMPARE(spin.value(), 2.5);
    }
};

ARDENTIX_TEST_MAIN(TestDotToCommaFilter)
#include "tst_dottocommafilter.moc"
