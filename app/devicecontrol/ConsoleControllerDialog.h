#pragma once

#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

class AbstractTrace;
class QListWidgetItem;

namespace Ui {
class ConsoleControllerDialog;
}

// Edits the list of consoles (mode 0) or of controllers (mode 1) in place: rename, delete,
// add controllers. The settings change only when the dialog is accepted.
class ConsoleControllerDialog : public QDialog
{
    Q_OBJECT
public:
    enum Mode { ConsolesMode = 0, ControllersMode = 1 };

    ConsoleControllerDialog(int mode, const QList<AbstractTrace *> &traces, QWidget *parent = nullptr);
    ~ConsoleControllerDialog() override;

    void calibrateSelectedConsole();

signals:
    // A console was saved from the calibration: the traces take the current console.
    void setCurrentConsoleForAllTraces();
    // "Откалибровать": the selected console is now current. The calibration window lives
    // on a higher layer, so whoever opens this editor runs it, with this editor as parent
    // and these trace copies, and relays its save as setCurrentConsoleForAllTraces.
    void calibrationRequested(const QList<AbstractTrace *> &traces);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setupConsolesUi();
    void setupControllersUi();
    void addListItem(const QString &name);
    void addController();
    void acceptConsoles();
    void acceptControllers();
    // The name an item had when the dialog opened; false for items added since.
    bool openingName(const QListWidgetItem *item, QString *name) const;

    int mode;
    QList<AbstractTrace *> traces;
    QMap<QListWidgetItem *, QString> openingNames;
    std::unique_ptr<Ui::ConsoleControllerDialog> ui;
};
