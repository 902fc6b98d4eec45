#include "KeyReceiver.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QWidget>

namespace {

// The window object the toolkit makes for the top-level widget "MainWindow".
const QString mainWindowWindowName = QStringLiteral("MainWindowWindow");
const QString mainWindowName = QStringLiteral("MainWindow");

// Return and Space start and stop a recording; every other mapped key jogs an axis.
bool isJogKey(int key)
{
    return key != Qt::Key_Return && key != Qt::Key_Space;
}

} // namespace

KeyReceiver::KeyReceiver(QObject *parent)
    : QObject(parent)
{
}

bool KeyReceiver::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return onKeyPress(static_cast<QKeyEvent *>(event)) || QObject::eventFilter(watched, event);
    case QEvent::KeyRelease:
        return onKeyRelease(watched, static_cast<QKeyEvent *>(event)) || QObject::eventFilter(watched, event);
    case QEvent::WindowDeactivate:
        // The releases of keys held now would go to another window, or nowhere.
        if (watched->objectName() == mainWindowName && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow())
            releaseHeldButtons();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool KeyReceiver::onKeyPress(QKeyEvent *event)
{
    updateCtrlState(event);
    const int key = event->key();
    if (!keyMap.contains(key) || event->isAutoRepeat())
        return false;
    if (signalsBlocked())
        return false;
    QAbstractButton *button = keyMap.value(key);
    if (!button)
        return false;
    // A disabled jog button means the axes are busy (recording, calibrating): the key
    // must not move them. Start and stop check their own state.
    if (isJogKey(key) && !button->isEnabled())
        return true;
    button->setDown(true);
    m_held.insert(key, button);
    emit button->pressed();
    return true;
}

bool KeyReceiver::onKeyRelease(QObject *watched, QKeyEvent *event)
{
    updateCtrlState(event);
    const int key = event->key();
    if (!keyMap.contains(key) || event->isAutoRepeat())
        return false;

    const bool inMainWindow = watched->objectName() == mainWindowWindowName;
    if (m_held.contains(key)) {
        // Whatever window it reaches, blocked or not: a jog key's press started a motion
        // that only this release stops.
        QAbstractButton *button = m_held.take(key);
        release(button, isJogKey(key) || (inMainWindow && !signalsBlocked()));
        return true;
    }

    if (!inMainWindow || signalsBlocked())
        return false;
    QAbstractButton *button = keyMap.value(key);
    if (!button)
        return false;
    if (isJogKey(key) && !button->isEnabled())
        return true;
    release(button, true);
    return true;
}

void KeyReceiver::release(QAbstractButton *button, bool act)
{
    if (!button)
        return;
    button->setDown(false);
    if (act)
        emit button->released();
}

void KeyReceiver::releaseHeldButtons()
{
    const QMap<int, QPointer<QAbstractButton>> held = m_held;
    m_held.clear();
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        release(it.value(), isJogKey(it.key()));
}

void KeyReceiver::updateCtrlState(QKeyEvent *event)
{
    ctrlPressed = event->modifiers().testFlag(Qt::ControlModifier);
    emit ctrlStateChanged(ctrlPressed);
}
