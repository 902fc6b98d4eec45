#pragma once

#include <QDialog>

// "Список обновлений": the release notes that concern the connected instrument's family,
// newest first, read again at every opening.
class UpdateListDialog : public QDialog
{
public:
    explicit UpdateListDialog(QWidget *parent = nullptr);
};
