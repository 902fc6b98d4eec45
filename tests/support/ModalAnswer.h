#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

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

} // namespace ModalAnswer
