#include "Device.h"

#include "ContourParser.h"
#include "DeviceDetector.h"
#include "Logger.h"
#include "MacrosProcessor.h"
#include "ProfileParser.h"
#include "Settings.h"

#include <QDebug>
#include <QMetaMethod>
#include <QMutexLocker>
#include <QTimer>

// The last letter is the Latin c.
const QMap<int, QString> speedNames{
    {0, QStringLiteral("0.25 мм/c")},
    {1, QStringLiteral("0.50 мм/c")},
    {2, QStringLiteral("1.00 мм/c")},
    {3, QStringLiteral("2.00 мм/c")},
};

namespace {

constexpr int stopCommandSpacing = 20; // ms between the "CC" of the stop sequence
constexpr int stopCommandRepeats = 4;

} // namespace

Device::Device(DevicePort::PortLister portLister, DevicePort::PortOpener portOpener)
    : QObject(nullptr)
    , deviceType(Settings::instance().device_type)
{
    qRegisterMetaType<ContourData>("ContourData");
    qRegisterMetaType<ProfilePoint>("ProfilePoint");

    m_identificationTimer = new QTimer(this);
    m_identificationTimer->setSingleShot(true);
    m_identificationTimer->setInterval(identificationTimeLimit);
    connect(m_identificationTimer, &QTimer::timeout, this, &Device::onIdentificationTimeout);
    m_identificationRepeatTimer = new QTimer(this);
    m_identificationRepeatTimer->setSingleShot(true);
    connect(m_identificationRepeatTimer, &QTimer::timeout, this, [this] {
        if (detector && isPortOpen())
            requestIdentification();
    });

    port = new DevicePort(std::move(portLister), std::move(portOpener));
    // Another serial device plugged in is asked what it is, and sent nothing else.
    port->setConfirmationRequired(true);
    protocol.setPort(port);
    connect(port, &DevicePort::parseIncomingData, this, &Device::onDataFromComPort);
    connect(port, &DevicePort::portLost, this, &Device::onPortLost);
    connect(port, &DevicePort::portOpened, this, &Device::openDevice);
    connect(port, &DevicePort::commandWritten, this, &Device::commandSent);
}

Device::~Device()
{
    // The runner goes first: it stops a drive that is still running while the port exists.
    delete macrosProcessor;
    macrosProcessor = nullptr;
    disconnect(port, nullptr, this, nullptr);
    protocol.setPort(nullptr);
    delete port;
    port = nullptr;
    delete detector;
    detector = nullptr;
    delete parser;
    parser = nullptr;
}

QString Device::portName() const
{
    QMutexLocker lock(&m_nameMutex);
    return m_portName;
}

bool Device::isPortOpen() const
{
    return port && port->isOpen();
}

E_ANALYSIS_TYPE Device::type()
{
    return E_ANALYSIS_TYPE(deviceType);
}

bool Device::send(const std::string &command)
{
    return port && port->send(command);
}

void Device::openDevice()
{
    // A port found again holds an instrument to identify and set up again.
    setSetUp(false);
    const QString name = QString::fromUtf8(port->portName().c_str());
    {
        QMutexLocker lock(&m_nameMutex);
        m_portName = name;
    }
    m_statusLine.setPortName(name);
    // Until the device behind the port names itself there is no instrument: the panels
    // stay as they are without one (also when this is the first port found).
    emit deviceLost();
    detectDevice();
}

void Device::detectDevice()
{
    if (!port->isOpen()) {
        m_identificationTimer->stop();
        m_identificationRepeatTimer->stop();
        emit deviceLost();
        // Later, not now: the loss may be reported from inside the detector's own signal.
        if (detector)
            detector->deleteLater();
        detector = nullptr;
        return;
    }
    if (detector)
        return;
    detector = new DeviceDetector;
    connect(detector, &DeviceDetector::typeDetected, this, &Device::onTypeDetected);
    connect(detector, &DeviceDetector::notEnoughData, this, &Device::onIdentificationUnanswered);
    m_identificationTimer->start();
    requestIdentification();
}

void Device::requestIdentification()
{
    m_lastIdentificationRequest.start();
    port->sendProbe("CP");
}

void Device::onIdentificationUnanswered()
{
    if (m_identificationRepeatTimer->isActive())
        return;
    const qint64 wait = identificationRepeatInterval - m_lastIdentificationRequest.elapsed();
    if (wait <= 0)
        requestIdentification();
    else
        m_identificationRepeatTimer->start(int(wait));
}

void Device::onIdentificationTimeout()
{
    if (!detector || !isPortOpen())
        return;
    m_identificationRepeatTimer->stop();
    port->abandonPort(QStringLiteral("Порт %1: прибор не опознан за %2 мс, порт закрыт")
                          .arg(DevicePort::systemLocation(portName()))
                          .arg(identificationTimeLimit));
}

void Device::onTypeDetected(E_ANALYSIS_TYPE detectedType)
{
    qDebug() << "Type detected";
    m_identificationTimer->stop();
    m_identificationRepeatTimer->stop();
    // From now on the port takes commands, and received bytes go to the parser.
    port->confirmPort();
    if (detector)
        detector->deleteLater();
    detector = nullptr;
    // Before the port is announced: the panel's answer speaks to this type.
    deviceType = detectedType;
    emit deviceOpened(portName());
    if (detectedType == CONTOUR || detectedType == CONTOURPROF)
        send("CO");
    // A newly identified instrument has not been told its pressing power yet.
    protocol.forgetPressingPower();
    setupDevice();
    createParser();
    checkSetUp();
}

void Device::setupDevice()
{
    applySettings();
    emit newDeviceType(deviceType);
    Settings &settings = Settings::instance();
    settings.device_type = deviceType;
    settings.save();
}

void Device::applySettings()
{
    const Settings &settings = Settings::instance();
    send("CM");
    protocol.changePressingPower(settings.needle_pressing, settings.power_pressing);
    if (deviceType == PROFILE || deviceType == PROFILE_MINI) {
        protocol.setFilterLengthIndex(settings.spinbox_filter_length_index);
        protocol.setTraceLength(settings.trace_length);
    }
    if (deviceType == PROFILE && settings.test_sensor_mode)
        send("Cq");
    setSpeed(settings.current_speed);
}

void Device::createParser()
{
    switch (deviceType) {
    case CONTOUR:
    case CONTOURPROF:
    case PROFILE_MINI:
        createContourParser();
        break;
    case PROFILE:
    case ADDITIONAL_TRACE:
        createProfileParser();
        break;
    default:
        break;
    }
}

void Device::createContourParser()
{
    delete parser;
    auto *contour = new ContourParser(deviceType);
    connect(contour, &ContourParser::makeAlarmByteZero, this, [this] { send("CA"); });
    connect(contour, &ContourParser::normalStatus, this, &Device::normalStatus);
    connect(contour, &ContourParser::pushButtonStopTrace, this, [this] {
        emit pushButtonStopTrace();
        // The instrument has ended its trace. A panel that had already left its recording
        // state (a status report of the first packets) did not stop it: the recording
        // would wait for ever and take the idle packets as points.
        if (tracing)
            stopTrace();
        // With no recording running or stopping, nothing else will tell the runner that
        // the trace is over.
        if (!tracing && m_stopSequences == 0 && macrosProcessor)
            macrosProcessor->onTraceEnded();
    });
    connect(contour, &ContourParser::pushButtonStartTrace, this, &Device::pushButtonStartTrace);
    connect(contour, &ContourParser::needCalibration, this, &Device::needCalibration);
    connect(contour, &ContourParser::crashDevice, this, [this] {
        tracing = false;
        emit crashDevice();
    });
    connect(contour, &ContourParser::prepareTrace, this, &Device::prepareTrace);
    connect(contour, &ContourParser::newLoaderStatusFindMinMax, this, &Device::onFindMinMaxStatus);
    connect(contour, &ContourParser::newLoaderStatusCalibration, this, &Device::onCalibrationStatus);
    connect(contour, &ContourParser::consoleLevelRead, this, &Device::setBarValue);
    connect(contour, &ContourParser::dataReceived, this, [this](const ContourData &data) {
        emit contourDataReceived(data);
        emitContourStatus(data);
    });
    parser = contour;
    createMacrosProcessor();
}

void Device::createMacrosProcessor()
{
    delete macrosProcessor;
    macrosProcessor = new MacrosProcessor;
    // After the facade's own connection: listeners see each packet before the runner.
    connect(static_cast<ContourParser *>(parser), &ContourParser::dataReceived, macrosProcessor,
            &MacrosProcessor::onContourDataReceived);
    connect(macrosProcessor, &MacrosProcessor::moveX, this, [this](int speed) { protocol.moveX(speed); });
    connect(macrosProcessor, &MacrosProcessor::moveXFinished, this, &Device::moveXFinished);
    connect(macrosProcessor, &MacrosProcessor::moveTable, this, [this](int speed) { protocol.moveTable(speed); });
    connect(macrosProcessor, &MacrosProcessor::moveTableFinished, this, &Device::moveTableFinished);
    connect(macrosProcessor, &MacrosProcessor::moveConsole, this,
            [this](int speed) { protocol.moveConsole(speed); });
    connect(macrosProcessor, &MacrosProcessor::moveConsoleFinished, this, &Device::moveConsoleFinished);
    connect(macrosProcessor, &MacrosProcessor::lowerUntilTouchesFinished, this,
            &Device::lowerUntilTouchesFinished);
    connect(macrosProcessor, &MacrosProcessor::macrosFinished, this, &Device::macrosFinished);
    connect(macrosProcessor, &MacrosProcessor::unknownStep, this, &Device::macroStepUnknown);
    connect(macrosProcessor, &MacrosProcessor::startTrace, this, [this] {
        m_macroStartRequest = true;
        emit pushButtonStartTrace();
        m_macroStartRequest = false;
    });
    connect(macrosProcessor, &MacrosProcessor::stopTrace, this, &Device::pushButtonStopTrace);
}

void Device::createProfileParser()
{
    delete parser;
    auto *profile = new ProfileParser;
    connect(profile, &ProfileParser::yValueRead, this, [this](int y) {
        emit setBarValue(65535 - y);
        emitProfileStatus(y);
    });
    connect(profile, &ProfileParser::dataReset, this, &Device::dataReset);
    connect(profile, &ProfileParser::preliminaryProfilePointReceived, this,
            [this](const ProfilePoint &point) { emit profiloDataReceived(point, 1); });
    connect(profile, &ProfileParser::mainProfilePointReceived, this, [this](const QVector<ProfilePoint> &points) {
        for (const ProfilePoint &point : points)
            emit profiloDataReceived(point, ProfileParser::pointsPerBatch);
    });
    // The stop key's answer (stopTrace) sends its sequence only while tracing is still set.
    connect(profile, &ProfileParser::tracedReceived, this, [this] {
        emit pushButtonStopTrace();
        tracing = false;
    });
    connect(profile, &ProfileParser::calibrationFinished, this,
            [this] { protocol.setTraceLength(Settings::instance().trace_length); });
    connect(profile, &ProfileParser::extendWorkTimeScreen, this, [this] { send("CT"); });
    connect(profile, &ProfileParser::writeCV, this, [this] { send("CV"); });
    parser = profile;
}

void Device::onDataFromComPort()
{
    if (!detector && !parser)
        return; // the bytes wait in the port's buffer
    const QByteArray bytes = port->takeAll();
    static const QMetaMethod rawSignal = QMetaMethod::fromSignal(&Device::rowDataFromDevice);
    if (isSignalConnected(rawSignal))
        emit rowDataFromDevice(QString::fromLatin1(bytes.constData(), bytes.size()));
    if (detector) {
        detector->feed(bytes);
    } else if (parser) {
        parser->feed(bytes);
        checkSetUp();
    }
}

void Device::checkSetUp()
{
    if (m_setUp || detector || !parser || !isPortOpen())
        return;
    // The contour family's parser takes the set-up reply first; profilometers send none.
    // Then the first packet reports the instrument's status whatever it is, and a normal
    // status ends a recording on the panel: a recording started before that report would
    // be taken for ended by it while the instrument goes on.
    if (auto *contour = qobject_cast<ContourParser *>(parser)) {
        if (contour->state() != 2 || !contour->statusReported())
            return;
    }
    setSetUp(true);
}

void Device::setSetUp(bool setUp)
{
    if (m_setUp == setUp)
        return;
    m_setUp = setUp;
    emit setUpChanged(setUp);
}

void Device::onPortLost()
{
    setSetUp(false);
    emit deviceLost();
    // Cleared before the stop is announced: a stop answered on the closed port would only
    // report the loss again.
    if (tracing.exchange(false))
        emit pushButtonStopTrace();
    detectDevice();
    // Why the search found no port it could open: said after the loss, so it is what
    // the status line keeps.
    const QString why = port->whyNoneOpened();
    if (!why.isEmpty() && !port->isOpen())
        emit setStatusBarText(why);
}

void Device::emitContourStatus(const ContourData &data)
{
    // Nobody listening: not worth a string per packet.
    static const QMetaMethod statusSignal = QMetaMethod::fromSignal(&Device::setStatusBarText);
    if (isSignalConnected(statusSignal))
        emit setStatusBarText(m_statusLine.contour(data));
}

void Device::emitProfileStatus(int y)
{
    static const QMetaMethod statusSignal = QMetaMethod::fromSignal(&Device::setStatusBarText);
    if (isSignalConnected(statusSignal))
        emit setStatusBarText(m_statusLine.profile(y));
}

// Operations.

void Device::moveX(int speed)
{
    protocol.moveX(speed);
}

void Device::moveTable(int speed)
{
    protocol.moveTable(speed);
}

void Device::moveConsole(int speed)
{
    protocol.moveConsole(speed);
}

void Device::autoMaxCalib()
{
    protocol.autoMaxCalib();
}

void Device::startTrace()
{
    logger.log(INFO, "startTrace");
    const Settings &settings = Settings::instance();
    bool started = false;
    switch (settings.device_type) {
    case CONTOUR:
    case CONTOURPROF:
        switch (settings.measurement_mode) {
        case 0:
        case 2:
            started = send("CS");
            break;
        case 1:
            started = send("Cs");
            break;
        case 3:
            started = send("CL");
            break;
        default:
            break;
        }
        break;
    case PROFILE:
    case ADDITIONAL_TRACE:
        if (send("CS") && parser) {
            if (auto *profile = qobject_cast<ProfileParser *>(parser))
                profile->setState(ProfileParser::TraceStart);
            started = true;
        }
        break;
    case PROFILE_MINI:
        started = send("CS");
        break;
    default:
        break;
    }
    // A start command that did not go out starts no recording.
    if (started) {
        ++m_recordingNumber;
        tracing = true;
    }
}

void Device::stopTrace()
{
    if (!tracing)
        return;
    logger.log(INFO, "stopTrace");
    // Cleared before sending: a "CC" that finds the port closed reports the loss at once.
    tracing = false;
    ++m_stopSequences;
    send("CC");
    // Spaced from the writes, not the sends: a write held up on a busy machine would
    // otherwise leave the next "CC" right behind it.
    protocol.afterSent(stopCommandSpacing, this, [this] { sendStopStep(1); });
}

void Device::sendStopStep(int step)
{
    send("CC");
    if (step + 1 < stopCommandRepeats) {
        protocol.afterSent(stopCommandSpacing, this, [this, step] { sendStopStep(step + 1); });
        return;
    }
    const int storedType = Settings::instance().device_type;
    send(storedType == PROFILE || storedType == ADDITIONAL_TRACE ? "CV" : "CA");
    --m_stopSequences;
    // A macro's next step waits for the instrument to have stopped.
    if (macrosProcessor)
        macrosProcessor->onTraceEnded();
    if (m_stopSequences == 0)
        emit stopSequenceEnded();
}

void Device::calibration()
{
    logger.log(INFO, "Calibration");
    if (deviceType != PROFILE) {
        protocol.calibrateContour();
        return;
    }
    auto *profile = qobject_cast<ProfileParser *>(parser);
    if (!profile) {
        // Its end could not be recognised, so the trace length would never follow.
        qDebug() << "Calibration: no profilometer parser yet, nothing sent";
        return;
    }
    profile->setState(ProfileParser::Calibration);
    protocol.sendCalibrationRaValue();
}

void Device::startContourCalibration()
{
    protocol.startContourCalibration();
}

void Device::changePressingPower(int needlePressing, int pressingPower)
{
    protocol.changePressingPower(needlePressing, pressingPower);
}

void Device::pressingPowerApplied()
{
}

void Device::setMmPerRotation(double value)
{
    protocol.setMmPerRotation(value);
}

void Device::setFilterLengthIndex(int index)
{
    protocol.setFilterLengthIndex(index);
}

void Device::setTraceLength(int length)
{
    protocol.setTraceLength(length);
}

void Device::setDeviceType(int type)
{
    deviceType = type;
    if (type == CONTOURPROF)
        protocol.profileModeOn();
    else
        protocol.profileModeOff();
}

void Device::stopAndResetAlarm()
{
    protocol.stopAndResetAlarm();
}

void Device::setSpeed(int speedIndex)
{
    logger.log(INFO, "setspeed with value " + std::to_string(speedIndex));
    if (deviceType == PROFILE)
        protocol.setProfileSpeed(speedIndex);
    else
        protocol.setContourSpeed(speedIndex);
}

void Device::sendRawCommand(const QString &text)
{
    QString command = text;
    command.remove(QLatin1Char('\n'));
    // An empty write is never acknowledged and would hold up every later command.
    if (command.isEmpty())
        return;
    send(command.toUtf8().toStdString());
}

void Device::uploadDeviceSettings()
{
    protocol.uploadDeviceSettings();
}

void Device::runMacros(const QList<MacroEditorCommand> &commands)
{
    if (!macrosProcessor)
        return;
    macrosProcessor->setCommands(commands);
    macrosProcessor->start();
}

void Device::runMacros(const QVector<MacroCommand> &commands)
{
    if (!macrosProcessor)
        return;
    macrosProcessor->setCommands(commands);
    macrosProcessor->start();
}

void Device::afterSent(int ms, QObject *context, std::function<void()> next)
{
    protocol.afterSent(ms, context, std::move(next));
}

void Device::onCalibrationStatus(uint status)
{
    const int stage = static_cast<int>(status);
    QString text;
    switch (stage) {
    case 1:
        emit openLoader(QStringLiteral("Идёт калибровка"));
        text = QStringLiteral("Отвод контурографа от поверхности");
        break;
    case 2:
        text = QStringLiteral("Поиск максимума показания датчика");
        break;
    case 3:
        text = QStringLiteral("Поиск минимума показания датчика");
        break;
    case 4:
        text = QStringLiteral("Настройка силы прижима иглы");
        break;
    case 5:
        text = QStringLiteral("Подвод контурографа к поверхности до касания");
        break;
    case 107:
        text = QStringLiteral("Отвод контурографа от поверхности");
        break;
    case 108:
        text = QStringLiteral("Опускание контурографа до рабочего диапазона датчика");
        break;
    case 109:
        text = QStringLiteral("Калибровка завершена");
        break;
    default:
        text = QStringLiteral("Калибровка датчика");
        break;
    }
    emit setStatusProgressBar(static_cast<int>(qint64(stage) * 100 / 109), text);
}

void Device::onFindMinMaxStatus(uint status)
{
    const int stage = static_cast<int>(status);
    QString text;
    if (stage == 1) {
        emit openLoader(QStringLiteral("Идёт поиск минимума"));
    } else if (stage == 100) {
        emit findingMinMaxFinished();
        text = QStringLiteral("Перемещение на центр");
    } else if (stage <= 94) {
        text = QStringLiteral("Поиск центра окружности");
    } else {
        text = QStringLiteral("Перемещение на центр");
    }
    emit setStatusProgressBar(stage, text);
}
