/*
 * Lets the user pick, from the other contour traces in the list, the one to join on the right of
 * the given trace, then asks for the overlap in millimetres. The constructor builds one radio
 * button per eligible trace and maps each button's text back to a trace id. onUniteClicked checks
 * the choice, reads the overlap, stores both results and accepts the dialog. Cancelling at any
 * step leaves overlap at 0 and selectedTraceId at -1.
 */
#include "UniteTraceDialog.h"

#include "AbstractTrace.h"
#include "Types.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

UniteTraceDialog::UniteTraceDialog(const QMap<int, AbstractTrace *> &traces, int traceId,
                                   QWidget *parent)
    : QDialog(parent)
    , group(new QButtonGroup(this))
    , traces(traces)
{
    // Clears only the context-help flag and keeps the other window flags.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(QStringLiteral("Соединение трассы"));

    QStringList names;
    for (auto it = traces.cbegin(); it != traces.cend(); ++it) {
        const AbstractTrace *trace = it.value();
        // Skips the trace that stays on the left, null entries and every type other than CONTOUR
        // and CONTOURPROF.
        if (it.key() == traceId || !trace || (trace->type != CONTOUR && trace->type != CONTOURPROF))
            continue;
        // The button text is the file name without its last suffix, for example "/d/a.b.txt" gives
        // "a.b".
        const QString name = QFileInfo(trace->filePath()).completeBaseName();
        names << name;
        // Equal names: the later trace wins.
        idByName.insert(name, it.key());
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Какую трассу присоединить справа?"), this));
    // Exclusive grouping lets at most one button be checked, so checkedButton() names the single
    // choice.
    group->setExclusive(true);
    for (const QString &name : qAsConst(names)) {
        auto *button = new QRadioButton(name, this);
        group->addButton(button);
        layout->addWidget(button);
    }
    auto *unite = new QPushButton(QStringLiteral("Соединить"), this);
    layout->addWidget(unite);
    connect(unite, &QPushButton::clicked, this, &UniteTraceDialog::onUniteClicked);
}

void UniteTraceDialog::onUniteClicked()
{
    // checkedButton() is null while nothing is checked, and the cast then yields null too.
    auto *checked = qobject_cast<QRadioButton *>(group->checkedButton());
    if (!checked) {
        QMessageBox::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Ни одна трасса не выбрана!"),
                             QMessageBox::Ok);
        return;
    }
    // The trace is found again through the button text; a text missing from the map falls back to
    // id 0.
    const int id = idByName.value(checked->text(), 0);
    // value() gives null both for an id absent from the dialog's copy of the map and for a null
    // entry there.
    if (!traces.value(id)) {
        QMessageBox::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Выбранная трасса не найдена!"),
                             QMessageBox::Ok);
        return;
    }
    bool ok = false;
    // Starts at 10, allows 0.01 to 1000 with two decimals and steps by 0.01; ok stays false when
    // the user cancels.
    const double value = QInputDialog::getDouble(this, QStringLiteral("Укажите нахлёст"),
                                                 QStringLiteral("Введите длину нахлёста(мм):"), 10, 0.01,
                                                 1000, 2, &ok, windowFlags(), 0.01);
    if (!ok)
        return;
    // The results are written only once every check has passed, just before accept().
    overlap = value;
    selectedTraceId = id;
    accept();
}
