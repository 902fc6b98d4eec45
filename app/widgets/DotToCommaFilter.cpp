/*
 * Swaps certain period-like key presses for the watched widget's decimal separator. A matching
 * press is swallowed, and a new press carrying the separator is sent straight to the same object.
 * That new press passes through this filter again, where it is let through.
 */
#include "DotToCommaFilter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QWidget>

DotToCommaFilter::DotToCommaFilter(QObject *parent)
    : QObject(parent)
{
}

bool DotToCommaFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Only presses with a single-character text are considered; presses without text or with
        // longer text pass unchanged.
        if (text.size() == 1 && QStringLiteral(".?/юЮбБ<>").contains(text.at(0))) {
            const auto *widget = qobject_cast<const QWidget *>(watched);
            // Uses the default locale when the watched object is not a widget.
            const QChar decimal = (widget ? widget->locale() : QLocale()).decimalPoint();
            // Already the separator: let it through, or the re-sent press would loop.
            if (text.at(0) != decimal) {
                // A separator that is neither a comma nor a point is sent with Qt::Key_unknown but
                // still carries its text.
                const Qt::Key code = decimal == QLatin1Char(',') ? Qt::Key_Comma
                                     : decimal == QLatin1Char('.') ? Qt::Key_Period
                                                                   : Qt::Key_unknown;
                QKeyEvent separator(QEvent::KeyPress, code, key->modifiers(), QString(decimal),
                                    false, 1);
                QCoreApplication::sendEvent(watched, &separator);
                // Returning true stops the original press from reaching the widget.
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
