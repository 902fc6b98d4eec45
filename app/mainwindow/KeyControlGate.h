#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Decides when keys drive the instrument: the instrument's key filter acts only while the
// main window itself is the active window, its profile tab is current and none of its
// commands runs; a dialog, message box or menu of any window keeps every key for itself.
// Installed on the application after the key filter, so it sees each key first and
// blocks or releases the filter's signals before the filter looks at the key.
class KeyControlGate : public QObject
{
    Q_OBJECT

public:
    // profileTabCurrent tells whether the window shows its profile tab.
    KeyControlGate(QWidget *window, std::function<bool()> profileTabCurrent, QObject *parent = nullptr);

    // The key filter switched on and off by blocking its signals; may be null.
    void setReceiver(QObject *receiver);
    QObject *receiver() const { return m_receiver; }

    // A command of the window runs: no key control until the matching release.
    void hold();
    void release();

    // Keeps key control off for the life of the object.
    class Hold
    {
    public:
        explicit Hold(KeyControlGate *gate) : m_gate(gate) { m_gate->hold(); }
        ~Hold() { m_gate->release(); }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        KeyControlGate *m_gate;
    };

    bool allowed() const;
    // Blocks or releases the key filter as allowed() says.
    void update();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    std::function<bool()> m_profileTabCurrent;
    QPointer<QObject> m_receiver;
    int m_holds = 0;
};
