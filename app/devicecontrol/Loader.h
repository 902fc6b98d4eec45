#pragma once

#include <QDialog>

class DeviceControlWidget;
class QLabel;
class QProgressBar;
class QPushButton;

// The modal progress dialog of a long instrument operation (probe calibration, centre
// search): title, percentage and stage text; it closes itself at 100 % and can be
// cancelled.
class Loader : public QDialog
{
    Q_OBJECT
public:
    // Follows the panel's setStatusProgressBar.
    Loader(DeviceControlWidget *panel, const QString &title);

    QLabel *titleLabel;
    QProgressBar *progressBar;
    QLabel *statusLabel;
    QPushButton *cancelButton;

public slots:
    // A status outside 0 to 100 changes only the text; exactly 100 keeps the full bar
    // and the last text on screen for half a second, then closes the dialog.
    void onProgress(int status, const QString &statusName);

signals:
    void loaderCanceled();

private:
    void onCancelReleased();
};
