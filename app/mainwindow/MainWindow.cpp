/*
 * Builds the program's main window: the profile tab, added first and kept at index 0 with no close
 * button, plus contour measurement tabs added each time the profile widget emits
 * readyForMeasurement. Menu actions and the Ctrl+S and Ctrl+P shortcuts lead to the save, report
 * and dialog slots, and most of these take a KeyControlGate::Hold so the instrument's keys stay
 * off until the slot returns. Tab changes make the gate look at its state again. Notices from
 * report templates, macro files and the device arrive queued and appear in non-modal boxes, and
 * settingsChanged passes a settings change on to the profile widget and to every contour tab.
 */
#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "AnalysisWidget.h"
#include "ContourAnalysisWidget.h"
#include "Device.h"
#include "DeviceControlWidget.h"
#include "DeviceSignalMediator.h"
#include "FileDataProvider.h"
#include "InfoWindow.h"
#include "KeyControlGate.h"
#include "KeyReceiver.h"
#include "Logger.h"
#include "MacroNotices.h"
#include "MacrosCreatorWidget.h"
#include "MacrosHeight.h"
#include "ProfileAnalysisWidget.h"
#include "ReportNotices.h"
#include "ScopedTimer.h"
#include "SettingsDialog.h"
#include "Settings.h"
#include "TraceFileFormat.h"
#include "UpdateListDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QShortcut>
#include <QTabBar>

static void initMainWindowResources()
{
    Q_INIT_RESOURCE(mainwindow);
}

MainWindow::MainWindow(QWidget *parent, DevicePort::PortLister portLister, DevicePort::PortOpener portOpener)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , mediator(new DeviceSignalMediator(this))
    , profileWidget(nullptr)
    , keyGate(nullptr)
{
    initMainWindowResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MainWindow"));
    ui->setupUi(this);
    // The lambda runs whenever the gate checks its state. It reads the tab index at that moment:
    // the profile tab is index 0 and -1 means no tab at all, so both count as "profile tab
    // current", while a measurement tab at index 1 or higher turns key control off.
    keyGate = new KeyControlGate(this, [this] { return ui->tabWidget->currentIndex() <= 0; }, this);
    logger.log(INFO, "Start Programm");

    // The port lister and opener are moved on to the profile widget, which searches for and opens
    // the instrument.
    profileWidget = new ProfileAnalysisWidget(mediator, this, std::move(portLister), std::move(portOpener));
    connect(this, &MainWindow::settingsChanged, profileWidget, &ProfileAnalysisWidget::settingsChanged);
    // As the first tab this one gets index 0, and both the gate's lambda and the close-button
    // removal below depend on that.
    ui->tabWidget->addTab(profileWidget, QStringLiteral("ПРОФИЛЬ"));

    // Applies the stored device type once at startup; later changes arrive through the mediator's
    // newDeviceType connection further down.
    onNewDeviceType(Settings::instance().device_type);
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &MainWindow::onTabChanged);
    ui->actionHelp->setVisible(false);
    ui->actionMacros->setVisible(false);

    connect(ui->actionProgramInfo, &QAction::triggered, this, &MainWindow::openInfoWindow);
    connect(ui->actionUpdate, &QAction::triggered, this, &MainWindow::openUpdateListWindow);
    connect(ui->actionOpenTrace, &QAction::triggered, this, &MainWindow::openNewTrace);
    connect(ui->actionMacros, &QAction::triggered, this, &MainWindow::openMacrosCreator);
    connect(ui->actionMeasurementHeight, &QAction::triggered, this, &MainWindow::openMacrosHeight);
    connect(ui->actionSaveToLocalFormat, &QAction::triggered, this, &MainWindow::onSaveToLocalFormat);
    connect(ui->actionSaveToPointFormat, &QAction::triggered, this, &MainWindow::onSaveToPointFormat);
    auto *save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save, &QShortcut::activated, this, &MainWindow::onSaveToLocalFormat);

    // This is a string-based connection, so Qt checks the signature only at runtime; if the two
    // signatures stop matching, the connect fails with a warning and no measurement tabs ever
    // appear.
    connect(profileWidget, SIGNAL(readyForMeasurement(QVector<AbstractTrace*>)), this,
            SLOT(createMeasurementWidget(QVector<AbstractTrace*>)));

    connect(ui->tabWidget, &QTabWidget::tabCloseRequested, this, &MainWindow::onTabCloseRequested);
    // Every tab gets a close button from here on, so the profile tab's button is taken away next;
    // the profile tab can then not be closed from its tab bar.
    ui->tabWidget->setTabsClosable(true);
    if (ui->tabWidget->count() > 0) {
        if (QWidget *button = ui->tabWidget->tabBar()->tabButton(0, QTabBar::RightSide)) {
            // The button is detached at once and deleted later by the event loop, so tab 0 shows
            // no button from this point.
            button->deleteLater();
            ui->tabWidget->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
        }
    }

    connect(ui->actionSettings, &QAction::triggered, this, &MainWindow::openSettings);
    connect(ui->actionReportHTML, &QAction::triggered, this, [this] { printReport(HTML); });
    connect(ui->actionReportDOCX, &QAction::triggered, this, [this] { printReport(DOCX); });
    connect(ui->actionReportPDF, &QAction::triggered, this, [this] { printReport(PDF); });
    auto *report = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    connect(report, &QShortcut::activated, this, [this] { printReport(HTML); });

    // While the profile widget reports locked buttons, the whole menu bar is disabled, which also
    // stops its actions.
    connect(profileWidget, &ProfileAnalysisWidget::lockButtons, this, &MainWindow::onLockButtons);
    connect(profileWidget, &ProfileAnalysisWidget::unlockButtons, this, &MainWindow::onUnlockButtons);
    connect(mediator, &DeviceSignalMediator::newDeviceType, this, &MainWindow::onNewDeviceType);

    // Told once the report is written or while the instrument goes on: queued, and in a
    // box that holds neither the report nor the panel.
    connect(&ReportNotices::instance(), &ReportNotices::templateRefused, this, [this](const QString &path) {
        showNotice(QStringLiteral("Шаблон %1 повреждён и не использован. Отчёт создан по встроенному шаблону, "
                                  "файл шаблона не изменён.")
                       .arg(QDir::toNativeSeparators(path)));
    }, Qt::QueuedConnection);
    connect(&MacroNotices::instance(), &MacroNotices::fileRefused, this,
            [this](const QString &name, const QString &reason) {
                showNotice(QStringLiteral("Макрос %1 не запущен: %2.").arg(name, reason));
            }, Qt::QueuedConnection);
    // The macro name comes from the settings at the time the notice is shown, not from the signal.
    // A call with number 7 and code 42 shows the current macro name, then 7, then 42.
    connect(&profileWidget->deviceControlWidget()->device, &Device::macroStepUnknown, this,
            [this](int number, int code) {
                showNotice(QStringLiteral("Макрос %1 остановлен на шаге %2: неизвестная команда (код %3).")
                               .arg(Settings::instance().current_macross)
                               .arg(number)
                               .arg(code));
            }, Qt::QueuedConnection);

    // Runs last, once keyGate exists and the profile widget has made its key receiver.
    installKeyReceiver(profileWidget->keyReceiver);
}

void MainWindow::showNotice(const QString &text)
{
    // Each notice is logged first, so the text stays on record even if the box is never read.
    logger.log(INFO, ("Notice: " + text).toUtf8().toStdString());
    // The box is non-modal and deletes itself when closed, so show() returns at once and the
    // queued slot that called it carries on.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Предупреждение"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

MainWindow::~MainWindow()
{
    logger.log(INFO, "End programm");
    // Only ui is deleted here; the child widgets and objects are freed by QObject parent
    // ownership.
    delete ui;
}

void MainWindow::installKeyReceiver(QObject *receiver)
{
    // The gate goes on after the key filter, so it sees each key first.
    if (receiver)
        qApp->installEventFilter(receiver);
    // The gate is installed even when receiver is null, so setReceiver always finds it in place on
    // the application.
    qApp->installEventFilter(keyGate);
    keyGate->setReceiver(receiver);
}

void MainWindow::updateWindowTitle(int type)
{
    // Only PROFILE, ADDITIONAL_TRACE and PROFILE_MINI get the profilometer title; every other type
    // gets the second one.
    const bool profilometer = type == PROFILE || type == ADDITIONAL_TRACE || type == PROFILE_MINI;
    setWindowTitle(profilometer ? QStringLiteral("Профилометр модели 362") : QStringLiteral("Ardentix"));
}

void MainWindow::onNewDeviceType(int type)
{
    updateWindowTitle(type);
    // The macro menu is shown only for CONTOUR and CONTOURPROF.
    ui->macroMenu->menuAction()->setVisible(type == CONTOUR || type == CONTOURPROF);
}

void MainWindow::onTabChanged(int)
{
    // allowed() depends on the current tab, so every tab switch has to recompute whether the key
    // filter is blocked.
    keyGate->update();
}

void MainWindow::onTabCloseRequested(int index)
{
    logger.log(INFO, "Delete tab measurmen #" + std::to_string(index));
    // deleteLater keeps the widget alive until control is back in the event loop, so it is not
    // destroyed inside the tab bar's own signal; removeTab then takes it off the tab widget at
    // once.
    if (QWidget *tab = ui->tabWidget->widget(index))
        tab->deleteLater();
    ui->tabWidget->removeTab(index);
}

void MainWindow::createMeasurementWidget(QVector<AbstractTrace *> t)
{
    // The count is taken before the tab is added. With only the profile tab present n is 1, so the
    // first measurement tab is titled #1, the next #2, and so on.
    const int n = ui->tabWidget->count();
    logger.log(INFO, "Create measurement #" + std::to_string(n));
    auto *widget = new ContourAnalysisWidget(this, false);
    ui->tabWidget->addTab(widget, QStringLiteral("ИЗМЕРЕНИЯ #%1").arg(n));
    // Making the new tab current emits currentChanged, so onTabChanged runs and the gate takes key
    // control away from the instrument.
    ui->tabWidget->setCurrentWidget(widget);
    widget->setTraces(t);
    // Each measurement tab recalculates its measurements on its own whenever the settings change.
    connect(this, &MainWindow::settingsChanged, widget, &ContourAnalysisWidget::recalcAllMeasurements);
}

void MainWindow::onLockButtons()
{
    ui->menubar->setEnabled(false);
}

void MainWindow::onUnlockButtons()
{
    ui->menubar->setEnabled(true);
}

void MainWindow::onSaveToLocalFormat()
{
    saveCurrentTab(LOCAL_FORMAT);
}

void MainWindow::onSaveToPointFormat()
{
    saveCurrentTab(POINT_FORMAT);
}

void MainWindow::saveCurrentTab(DataSaveFormat format)
{
    // The hold lasts until this function returns, including any dialogs saveData opens; a tab that
    // is not an AnalysisWidget saves nothing.
    const KeyControlGate::Hold hold(keyGate);
    if (auto *tab = qobject_cast<AnalysisWidget *>(ui->tabWidget->currentWidget()))
        tab->saveData(format);
}

void MainWindow::printReport(FileType file_type)
{
    const KeyControlGate::Hold hold(keyGate);
    logger.log(INFO, "Saving report");
    // This checks the profile widget's traces, not the current tab's, and it returns before asking
    // for a controller name.
    if (profileWidget->traces().isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Ошибка печати отчёта"),
                             QStringLiteral("Нет трасс для сохранения отчёта"), QMessageBox::Ok);
        return;
    }
    if (!ensureControllerName())
        return;
    if (auto *tab = qobject_cast<AnalysisWidget *>(ui->tabWidget->currentWidget()))
        tab->printReport(this, file_type);
}

bool MainWindow::ensureControllerName()
{
    Settings &settings = Settings::instance();
    // The dialog appears only while no controller is listed; once a name has been added, later
    // calls return true at once.
    if (!settings.controllers.isEmpty())
        return true;
    bool ok = false;
    const QString name = QInputDialog::getItem(this, QStringLiteral("Контроллер"), QStringLiteral("Имя контролёра"),
                                               settings.controllers,
                                               settings.controllers.indexOf(settings.current_controller_name),
                                               false, &ok);
    // On cancel nothing is saved and the report is not written.
    if (!ok)
        return false;
    settings.current_controller_name = name;
    settings.controllers.append(name);
    settings.save();
    // Only the profile window shows the controller; the contour tabs are not refreshed.
    profileWidget->settingsChanged();
    return true;
}

void MainWindow::openInfoWindow()
{
    InfoWindow window(this);
    window.exec();
}

void MainWindow::openUpdateListWindow()
{
    UpdateListDialog dialog(this);
    dialog.exec();
}

void MainWindow::openSettings()
{
    logger.log(INFO, "Open SettingsDialog");
    // The hold is taken after the opening log line and kept until after settingsChanged is
    // emitted.
    const KeyControlGate::Hold hold(keyGate);
    // The dialog is given the profile widget's visible traces, and it works on clones of them.
    SettingsDialog dialog(mediator, this, profileWidget->visibleTraces());
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The dialog's request to set the console for all traces goes straight to the profile widget.
    connect(&dialog, &SettingsDialog::setCurrentConsoleForAllTraces, profileWidget,
            &ProfileAnalysisWidget::setCurrentConsoleForAllTraces);
    dialog.exec();
    logger.log(INFO, "Close SettingsDialog");
    // Accepted or not: the dialog changes some values in memory at once.
    emit settingsChanged();
}

void MainWindow::openMacrosCreator()
{
    const KeyControlGate::Hold hold(keyGate);
    // Deletes itself when closed.
    auto *editor = new MacrosCreatorWidget(this);
    // A macro saved in the editor has its name passed to the profile widget.
    connect(editor, &MacrosCreatorWidget::newMacrosName, profileWidget, &ProfileAnalysisWidget::onNewMacrosName);
    editor->exec();
}

void MainWindow::openMacrosHeight()
{
    const KeyControlGate::Hold hold(keyGate);
    // Runs its window modally in its constructor.
    MacrosHeight macros(this, mediator);
}

QString MainWindow::askTraceFilePath()
{
    Settings &settings = Settings::instance();
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Открыть трассу"),
                                                      settings.preferences.save_trace_folder,
                                                      QStringLiteral("Данные трассы (*.txt | *.igs | *.362)"));
    // On cancel the empty path is returned and the stored folder is left as it was.
    if (path.isEmpty())
        return path;
    // Keeps everything up to and including the last '/', so "C:/data/t.txt" is stored as
    // "C:/data/". A path with no '/' gives lastIndexOf -1, and left(0) stores an empty folder.
    settings.preferences.save_trace_folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    settings.save();
    return path;
}

int MainWindow::traceTypeOfFile(const QString &path)
{
    QFile file(path);
    // An empty path is rejected before any open is tried. Only the first line is read.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return -1;
    // Typed exactly as the file reader types it, so the trace made for the reading is
    // of the class the reader fills.
    const int type = TraceFileFormat::typeOfFirstLine(file.readLine());
    // A negative type from the reader means the file names no type, and it is treated as CONTOUR
    // rather than refused.
    return type < 0 ? int(CONTOUR) : type;
}

void MainWindow::openNewTrace()
{
    const QString path = askTraceFilePath();
    // The timer starts only after the file dialog has closed, so the time spent choosing a file is
    // not counted.
    const ScopedTimer timer(
        QStringLiteral("MainWindow::openNewTrace (разбор типа + создание провайдера + запуск чтения)"));
    const int type = traceTypeOfFile(path);
    // A cancelled dialog or a file that cannot be opened gives -1, and in that case the current
    // data provider is left in place.
    if (type < 0)
        return;
    // A new provider for the file is put in, and reading then starts with the type the file itself
    // names.
    profileWidget->setDataProvider(new FileDataProvider(path));
    profileWidget->startReading(E_ANALYSIS_TYPE(type));
}
