#pragma once

#include <QObject>

// Makes the period key and its neighbours (".?/<>" and, in the Russian layout, "юЮбБ")
// type the decimal separator of the watched widget's locale: a comma in Russian, a
// point where the locale writes one. Create it as a child of the widget it watches.
class DotToCommaFilter : public QObject
{
public:
    explicit DotToCommaFilter(QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;
};
