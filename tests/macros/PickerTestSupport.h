#pragma once

#include "EditableList.h"
#include "Console.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

// Helpers for tests that drive a modal picker the way an operator does.
namespace PickerTestSupport {

// Runs action on the modal widget that is active once exec() has started.
template <typename Widget>
void whenModal(QObject *context, std::function<void(Widget *)> action)
{
    QTimer::singleShot(0, context, [action] {
        auto *widget = qobject_cast<Widget *>(QApplication::activeModalWidget());
        QVERIFY2(widget, "no modal widget of the expected kind");
        action(widget);
        // A failed check returns early: the dialog must not wait for a click forever.
        if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible())
            dialog->reject();
    });
}

// A console whose every value is told apart by the radius it starts from.
inline Console console(const QString &name, double radius)
{
    Console c;
    c.name = name;
    c.tool_head_radius_down = radius;
    c.tool_head_radius_up = radius + 1;
    c.double_sided_probe_high = radius + 2;
    c.needle_bias = radius + 3;
    c.roughness_ratio = radius + 4;
    c.displacement_coefficient = radius + 5;
    return c;
}

inline EditableList *listOf(QWidget *dialog)
{
    return dialog->findChild<EditableList *>(QStringLiteral("list"));
}

inline QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QString::fromLatin1(name));
}

inline int rowOf(EditableList *list, const QString &text)
{
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->text() == text)
            return row;
    }
    return -1;
}

// Clicks the entry, as the operator does before a key or a button.
inline void clickRow(EditableList *list, int row)
{
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// Renames in place: the editor opened on the entry, the text entered, Return.
inline void renameRow(EditableList *list, int row, const QString &text)
{
    list->editItem(list->item(row));
    auto *editor = list->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    // Typed as a whole: QTest's key clicks know only Latin letters.
    editor->selectAll();
    editor->insert(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The list commits the edit from its event queue.
    QTRY_VERIFY(!list->viewport()->findChild<QLineEdit *>());
}

// Runs answer on the next modal widget of that kind, once it is the active modal widget.
// Polls, because the modal widget before it may still be closing when a timer fires.
template <typename Widget>
void answerModal(QObject *context, std::function<void(Widget *)> answer)
{
    auto *poll = new QTimer(context);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, context, [poll, tries, answer] {
        auto *widget = qobject_cast<Widget *>(QApplication::activeModalWidget());
        if (!widget && ++*tries < 500)
            return;
        poll->stop();
        poll->deleteLater();
        QVERIFY2(widget, "the expected modal widget never came");
        answer(widget);
    });
    poll->start(10);
}

// Answers the next QInputDialog with its default text (or cancels it), keeping its texts.
inline void answerInput(QObject *context, bool accept, QString *texts = nullptr)
{
    answerModal<QInputDialog>(context, [accept, texts](QInputDialog *input) {
        if (texts)
            *texts = input->windowTitle() + QLatin1Char('|') + input->labelText() + QLatin1Char('|')
                   + input->textValue();
        accept ? input->accept() : input->reject();
    });
}

// Closes the next message box, keeping its text.
inline void answerMessage(QObject *context, QString *text)
{
    answerModal<QMessageBox>(context, [text](QMessageBox *box) {
        *text = box->text();
        box->accept();
    });
}

} // namespace PickerTestSupport
