#pragma once

#include "DevicePort.h"
#include "Reports.h"
#include "Types.h"

#include <QMainWindow>
#include <QVector>

class AbstractTrace;
class DeviceSignalMediator;
class KeyControlGate;
class ProfileAnalysisWidget;

namespace Ui {
class MainWindow;
}

// The program's one top-level window: the analysis windows as tabs, the menus and the
// shortcuts Ctrl+S (save the current tab's traces) and Ctrl+P (HTML report), and the
// policy of when keys drive the instrument.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The instrument is searched for among the ports portLister lists, opened by portOpener.
    explicit MainWindow(QWidget *parent = nullptr, DevicePort::PortLister portLister = &DevicePort::systemPorts,
                        DevicePort::PortOpener portOpener = &DevicePort::openSystemPort);
    ~MainWindow() override;

    ProfileAnalysisWidget *profileAnalysisWidget() const { return profileWidget; }
    // Puts the instrument's key filter on the application, under the gate that decides
    // when it acts; null leaves keys to the windows.
    void installKeyReceiver(QObject *receiver);

    // The type a trace file's first line names, as the file reader reads it; CONTOUR for
    // a file that names none; -1 when the file cannot be opened.
    static int traceTypeOfFile(const QString &path);

signals:
    void settingsChanged();

public slots:
    void openNewTrace();
    void openMacrosCreator();
    void openMacrosHeight();
    void openInfoWindow();
    void openUpdateListWindow();
    void printReport(FileType file_type);
    void openSettings();
    void onNewDeviceType(int type);
    // A contour tab on copies of the traces.
    void createMeasurementWidget(QVector<AbstractTrace *> t);

private:
    void onSaveToLocalFormat();
    void onSaveToPointFormat();
    void saveCurrentTab(DataSaveFormat format);
    void onTabChanged(int index);
    void onTabCloseRequested(int index);
    void onLockButtons();
    void onUnlockButtons();
    void updateWindowTitle(int type);
    QString askTraceFilePath();
    // Asks for the controller's name while the settings list none; false when cancelled.
    bool ensureControllerName();
    // A warning the operator reads when he likes: nothing waits for its box.
    void showNotice(const QString &text);

    Ui::MainWindow *ui;
    DeviceSignalMediator *mediator;
    ProfileAnalysisWidget *profileWidget;
    KeyControlGate *keyGate;
};
