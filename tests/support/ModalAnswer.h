#pragma once

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

namespace ModalAnswer {

// Polls the event loop until `find` gives a widget (for at most 5 s), then hands it to
// `act`: a way to answer a dialog or menu that a call is about to run modally. Deleting
// the returned timer cancels the wait.
inline QPointer<QTimer> whenShown(std::function<QWidget *()> find, std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget *widget = find();
        if (!widget && clock->elapsed() < 5000)
            return;
        timer->stop();
        timer->deleteLater();
        if (widget)
            act(widget);
    });
    timer->start(10);
    return timer;
}

// The next modal dialog of class T.
template <typename T>
QPointer<QTimer> onModal(std::function<void(T *)> act)
{
    return whenShown([] { return qobject_cast<T *>(QApplication::activeModalWidget()); },
              [act](QWidget *w) { act(static_cast<T *>(w)); });
}

// Types an absolute path into a file dialog's name field and accepts. (selectFile leaves
// the field alone while it has the focus, so the dialog would stay open.)
inline void typeFileName(QFileDialog *dialog, const QString &path)
{
    if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        edit->setText(path);
    else
        dialog->selectFile(path);
    static_cast<QDialog *>(dialog)->accept();
}

// Answers the modal dialogs that open while it lives, one handler each, in the order they
// open; a dialog with no handler left is rejected. `titles` lists the dialogs answered.
// Keep one alive at a time: a finished one still rejects the next dialog, even one that
// another answers (and accepts) in the same event-loop pass.
// A dialog is answered again when it becomes the active one after another dialog, but
// never while its own handler still runs: a handler may open dialogs from its dialog
// (their closing makes it active again) and go on with it afterwards.
class Sequence : public QObject
{
public:
    using Handler = std::function<void(QDialog *)>;

    explicit Sequence(QList<Handler> handlers)
        : m_handlers(std::move(handlers))
    {
        connect(&m_timer, &QTimer::timeout, this, &Sequence::poll);
        m_timer.start(10);
    }

    QStringList titles;
    bool done() const { return m_handlers.isEmpty(); }

private:
    bool busy(QDialog *dialog) const
    {
        for (const QPointer<QDialog> &running : m_running) {
            if (running == dialog)
                return true;
        }
        return false;
    }

    void poll()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog == m_last || busy(dialog))
            return;
        m_last = dialog;
        titles << dialog->windowTitle();
        m_running << dialog;
        // Outside the timer slot: the handler may open further dialogs.
        QTimer::singleShot(0, dialog, [this, dialog] {
            if (m_handlers.isEmpty())
                dialog->reject();
            else
                m_handlers.takeFirst()(dialog);
            // The handler may have deleted the dialog: compare addresses only.
            for (int i = m_running.size() - 1; i >= 0; --i) {
                if (m_running.at(i).isNull() || m_running.at(i).data() == dialog)
                    m_running.removeAt(i);
            }
        });
    }

    QList<Handler> m_handlers;
    QList<QPointer<QDialog>> m_running;
    QPointer<QDialog> m_last;
    QTimer m_timer;
};

} // namespace ModalAnswer
