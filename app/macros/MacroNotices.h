#pragma once

#include <QObject>
#include <QString>

// What the macro files and the macro runner have to tell the operator when no window of
// theirs is open (a macro started by the instrument panel): the window that owns the
// menus shows it.
class MacroNotices : public QObject
{
    Q_OBJECT
public:
    static MacroNotices &instance();

signals:
    // The macro's file is no macro: nothing of it was run. reason is in the operator's words.
    void fileRefused(const QString &name, const QString &reason);

private:
    MacroNotices() = default;
};
