#pragma once

#include "AbstractItemSelectionDialog.h"
#include "Console.h"

#include <QList>

// Picks the console (probe arm) that receives calibrated values. A choice rebuilds the
// settings' console list from the dialog's list and makes the chosen console current.
class ConsoleSelectDialog : public AbstractItemSelectionDialog
{
    Q_OBJECT
public:
    explicit ConsoleSelectDialog(QWidget *parent = nullptr);

    QString selectedName;

public slots:
    // However the dialog is left without a choice, the console list is as it was.
    void reject() override;

protected slots:
    void onSelectButton() override;
    void onCancelButton() override;
    void onAddButton() override;

private:
    void applyListEdits();
    void selectCurrent();

    QList<Console> savedConsoles;
};
