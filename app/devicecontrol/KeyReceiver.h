#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QKeyEvent;

// Keyboard control of the instrument panel, installed as an event filter of the whole
// application: a mapped key presses and releases its panel button as the mouse would.
// Blocking the receiver's signals switches it off while dialogs or other tabs are in
// front. It also follows the Ctrl key for the panel's calibration button.
class KeyReceiver : public QObject
{
    Q_OBJECT
public:
    explicit KeyReceiver(QObject *parent = nullptr);

    // Replaces the key map (Qt key code to a button of the panel).
    void setKeyMap(const QMap<int, QAbstractButton *> &map) { keyMap = map; }
    QMap<int, QAbstractButton *> keyMap;

    // Ctrl was held at the last key press or release seen.
    bool ctrlPressed = false;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Lets go of every button a key holds down: a jog motion stops, a held Return or
    // Space is dropped without starting or stopping anything.
    void releaseHeldButtons();

signals:
    void ctrlStateChanged(bool pressed);

private:
    bool onKeyPress(QKeyEvent *event);
    bool onKeyRelease(QObject *watched, QKeyEvent *event);
    void updateCtrlState(QKeyEvent *event);
    void release(QAbstractButton *button, bool act);

    // Keys whose press the filter acted on and whose release it has not seen yet.
    QMap<int, QPointer<QAbstractButton>> m_held;
};
