#pragma once

#include "AbstractItemSelectionDialog.h"

// Picks the macro to save under. A choice applies the list's deletions and renames to the
// macro files and makes the chosen macro the current one.
class MacrosSelectionDialog : public AbstractItemSelectionDialog
{
    Q_OBJECT
public:
    explicit MacrosSelectionDialog(QWidget *parent = nullptr);

    QString selectedName;

protected slots:
    void onSelectButton() override;
    void onCancelButton() override;
    void onAddButton() override;

private:
    // False (with a warning shown) while a name in the list could not be a file name.
    bool namesAreValid(const QString &extraName = QString());
    void applyListEdits();
    void selectCurrent();
};
