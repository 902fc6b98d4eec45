/*
 * Lets key control reach its receiver only while the gate is open, by blocking the receiver's
 * signals otherwise. The gate is open with no holds, its window active, no popup or modal widget
 * and the profile tab current. update applies this after setReceiver, hold, release and each
 * watched key, shortcut or activation event.
 */
#include "KeyControlGate.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

KeyControlGate::KeyControlGate(QWidget *window, std::function<bool()> profileTabCurrent, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_profileTabCurrent(std::move(profileTabCurrent))
{
}

void KeyControlGate::setReceiver(QObject *receiver)
{
    m_receiver = receiver;
    update();
}

void KeyControlGate::hold()
{
    ++m_holds;
    update();
}

void KeyControlGate::release()
{
    // Releases beyond the held count stop at zero instead of going negative.
    if (m_holds > 0)
        --m_holds;
    update();
}

bool KeyControlGate::allowed() const
{
    // A null window or callback keeps the gate closed.
    return m_holds == 0 && m_window && QApplication::activeWindow() == m_window
        && !QApplication::activePopupWidget() && !QApplication::activeModalWidget()
        && m_profileTabCurrent && m_profileTabCurrent();
}

void KeyControlGate::update()
{
    if (m_receiver)
        m_receiver->blockSignals(!allowed());
}

bool KeyControlGate::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::ApplicationStateChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        update();
        break;
    default:
        break;
    }
    // Never consumes the event; the base eventFilter returns false, so the event goes on to its
    // target.
    return QObject::eventFilter(watched, event);
}
