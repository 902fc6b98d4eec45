#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

// Chooses which surface-texture parameters the parameter table shows, and in which order:
// the displayed list on the left, the others on the right; names move with the arrow
// buttons or by dragging, and reorder by dragging. Only "Ок" writes the settings.
class ParamsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ParamsDialog(QWidget *parent = nullptr);
    ~ParamsDialog() override;

public slots:
    void moveToDisabled();
    void moveToEnabled();

private:
    void applyToSettings();

    QListWidget *enabledList;
    QListWidget *disabledList;
};
