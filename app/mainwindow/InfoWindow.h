#pragma once

#include <QDialog>

// The About box: the program's name, its version for the kind of instrument the settings
// name, and who develops it.
class InfoWindow : public QDialog
{
    Q_OBJECT

public:
    explicit InfoWindow(QWidget *parent = nullptr);

    // "10.0.2" for the profilometer types, "2.0.6" for the contour instrument and others.
    static QString versionFor(int deviceType);
};
