#pragma once

#include "ContourData.h"
#include "MacroCommand.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

class DeviceSignalMediator;
class MacrosHeightWindow;
class QWidget;

// Measures the heights of typed points on the contour instrument: raise the console, drive
// to the point, lower until the probe touches, and write the height relative to the first
// point into the point's line. Lives for one modal run of its window.
class MacrosHeight : public QObject
{
    Q_OBJECT
public:
    // Outcome of checking the text: code 0 when it is valid, else the code and the line
    // (counted from 1) of the first fault.
    struct Check
    {
        int code = 0;
        int line = 0;
    };

    struct Point
    {
        double x = 0;
        double y = 0;
    };

    // Shows the window modally; returns when it has closed.
    MacrosHeight(QWidget *parent, DeviceSignalMediator *mediator);
    ~MacrosHeight() override;

    static Check validate(const QString &text);
    static QString errorText(int code, int line);
    // The points of a valid text, in order.
    static QVector<Point> points(const QString &text);
    // The run for a console raise of up millimetres: raise once, then per point drive x and
    // the table, lower until the probe touches and raise again.
    static QVector<MacroCommand> buildCommands(const QString &text, int up);
    // The text with the k-th point's line (from 0) carrying the height z and blank lines
    // dropped; the text as it is when there is no such point.
    static QString withPointHeight(const QString &text, int k, double z);

public slots:
    void onStartMeasurement(QString text, int console_up_height);
    void onLowerUntilTouchesFinished();

private:
    void captureHeight(ContourData data);
    void storePointHeight(const ContourData &data, int k);

    QPointer<MacrosHeightWindow> window;
    DeviceSignalMediator *mediator;
    int pointIndex = 0;
    double referenceHeight = 0;
    QMetaObject::Connection dataConnection;
    bool mediatorConnected = false;
};
