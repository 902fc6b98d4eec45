/*
 * Runs a macro as a queue of steps driven by the instrument's position packets. setCommands fills
 * the queue, converting editor millimetres to micrometres. start waits for a first packet, then
 * executeNext takes steps from the front. A motion step stores an absolute target and arms the
 * pause timer, whose timeout starts the drive. Each packet passes through onContourDataReceived,
 * which checks the active step and calls finishActiveStep to stop the drive and go on. A record
 * step instead waits for onTraceEnded. m_activeType, m_drive and m_driveRunning tell every method
 * what is under way.
 */
#include "MacrosProcessor.h"

#include "Logger.h"

#include <QDebug>
#include <QString>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Keeps a position plus a signed distance, summed in 64 bits, within int. For example, INT_MAX -
// 500 plus 1000 gives INT_MAX, not a wrapped negative target.
int clampToInt(qint64 value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace

MacrosProcessor::MacrosProcessor(QObject *parent)
    : QObject(parent)
    , m_pauseTimer(new QTimer(this))
{
    // One pause per motion: each beginMotion restarts it.
    m_pauseTimer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the drive must not start before the pause is over.
    m_pauseTimer->setTimerType(Qt::PreciseTimer);
    m_pauseTimer->setInterval(pauseMs);
    connect(m_pauseTimer, &QTimer::timeout, this, &MacrosProcessor::startPendingDrive);
}

MacrosProcessor::~MacrosProcessor()
{
    // Nothing would watch the drive any more.
    stopMotion();
}

// NaN and infinities give 0. Finite values are rounded to whole micrometres, so 0.25 mm gives 250,
// and 3e6 mm (3e9 µm) stops at INT_MAX.
int MacrosProcessor::editorValueToMicrometres(double millimetres)
{
    if (!std::isfinite(millimetres))
        return 0;
    const double micrometres = std::round(millimetres * 1000);
    if (micrometres >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (micrometres <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(micrometres);
}

void MacrosProcessor::setCommands(const QVector<MacroCommand> &commands)
{
    // Runs while m_drive still names the drive, so a running one gets its speed-0 command before
    // the old steps go. Clearing m_startPending keeps a start that is still waiting from launching
    // the new list. m_positionRead is kept, because the last packet's position is still valid.
    stopMotion();
    m_activeType = 0;
    m_stepsTaken = 0;
    m_startPending = false;
    m_commands.clear();
    for (const MacroCommand &command : commands)
        m_commands.append(command);
}

void MacrosProcessor::setCommands(const QList<MacroEditorCommand> &commands)
{
    QVector<MacroCommand> steps;
    steps.reserve(commands.size());
    for (const MacroEditorCommand &command : commands)
        steps.append({command.type, editorValueToMicrometres(command.value)});
    setCommands(steps);
}

void MacrosProcessor::start()
{
    if (m_commands.isEmpty())
        return;
    // A move from the zeros of a new runner would aim at the wrong place and end wherever
    // the first packet happens to be.
    if (!m_positionRead) {
        m_startPending = true;
        return;
    }
    // The position is known, so the first step runs at once.
    executeNext();
}

// Takes steps from the front until one needs time. A motion step turns its relative distance into
// an absolute target from m_lastData and returns; packets then decide when it ends.
void MacrosProcessor::executeNext()
{
    // Steps that are done at once (a distance of 0, a probe already touching) are
    // followed by the next one in the same call.
    for (;;) {
        if (m_commands.isEmpty()) {
            m_activeType = 0;
            emit macrosFinished();
            return;
        }
        const MacroCommand step = m_commands.takeFirst();
        ++m_stepsTaken;
        m_activeType = step.type;
        m_activeValue = step.value;
        const int value = step.value;

        switch (step.type) {
        case MacroCommand::MoveX:
            if (value == 0) {
                emit moveXFinished();
                continue;
            }
            // Example: x at 5000 and a value of -2000 give target 3000, downward, speed -1. The
            // step ends at the first packet with x <= 3000.
            beginMotion(clampToInt(qint64(m_lastData.x) + value), value > 0, XDrive, value > 0 ? 1 : -1);
            return;
        case MacroCommand::MoveConsole:
            if (value == 0) {
                emit moveConsoleFinished();
                continue;
            }
            beginMotion(clampToInt(qint64(m_lastData.consoleHeight) + value), value > 0, ConsoleDrive,
                        value > 0 ? 1 : -1);
            return;
        case MacroCommand::MoveTable:
            if (value == 0) {
                emit moveTableFinished();
                continue;
            }
            // The table drive runs against the sign of the distance.
            beginMotion(clampToInt(qint64(m_lastData.y) + value), value > 0, TableDrive, value > 0 ? -1 : 1);
            return;
        case MacroCommand::RecordTrace:
            // The distance of a record step is measured from this x. Clearing the flag lets this
            // step ask for its own stop.
            m_recordOrigin = m_lastData.x;
            m_stopRequested = false;
            emit startTrace();
            return;
        case MacroCommand::LowerUntilTouches:
            // Probe height already at or above the value: nothing to lower. Otherwise the target
            // is that height, watched upward, while the console drive runs at -1.
            if (m_lastData.probeHeight >= value) {
                emit lowerUntilTouchesFinished();
                qDebug() << "lowerUntilTouchesFinished";
                continue;
            }
            beginMotion(value, true, ConsoleDrive, -1);
            return;
        default:
            logger.log(WARNING, QStringLiteral("Macro step of unknown type %1: macro ended")
                                    .arg(step.type)
                                    .toUtf8()
                                    .toStdString());
            // The rest of the list is dropped, so no later step runs. m_stepsTaken already counts
            // this step, which gives its number from 1.
            m_commands.clear();
            m_activeType = 0;
            emit unknownStep(m_stepsTaken, step.type);
            emit macrosFinished();
            return;
        }
    }
}

// m_driveRunning stays false until the pause ends, so a stopMotion during the pause cancels the
// timer and sends no stop command.
void MacrosProcessor::beginMotion(int target, bool upward, Drive drive, int speed)
{
    m_target = target;
    m_upward = upward;
    m_drive = drive;
    m_driveSpeed = speed;
    m_driveRunning = false;
    m_pauseTimer->start();
}

void MacrosProcessor::startPendingDrive()
{
    m_driveRunning = true;
    emitDrive(m_drive, m_driveSpeed);
}

void MacrosProcessor::emitDrive(Drive drive, int speed)
{
    switch (drive) {
    case XDrive:
        emit moveX(speed);
        break;
    case ConsoleDrive:
        emit moveConsole(speed);
        break;
    case TableDrive:
        emit moveTable(speed);
        break;
    case NoDrive:
        break;
    }
}

// Drive and state are copied before they are cleared, so speed 0 goes only to a drive that
// actually started.
void MacrosProcessor::stopMotion()
{
    m_pauseTimer->stop();
    const Drive drive = m_drive;
    const bool running = m_driveRunning;
    m_drive = NoDrive;
    m_driveRunning = false;
    if (running)
        emitDrive(drive, 0);
}

// Passing the target counts as well, so a packet that overshoots still ends the step. Example:
// moving upward to 3000, a packet at 3012 is reached.
bool MacrosProcessor::isTargetReached(int current) const
{
    return m_upward ? current >= m_target : current <= m_target;
}

void MacrosProcessor::dumpPosition() const
{
    qDebug() << "X: " << m_lastData.x << "Conscole height: " << m_lastData.consoleHeight << "Probe height"
             << m_lastData.probeHeight << "Y: " << m_lastData.y;
}

bool MacrosProcessor::activeStepDone(const ContourData &data) const
{
    // Idle and record steps never finish here: a record step ends through onTraceEnded.
    switch (m_activeType) {
    case MacroCommand::MoveX:
        return isTargetReached(data.x);
    case MacroCommand::MoveConsole:
        return isTargetReached(data.consoleHeight);
    case MacroCommand::MoveTable:
        return isTargetReached(data.y);
    case MacroCommand::LowerUntilTouches:
        return isTargetReached(data.probeHeight);
    default:
        return false;
    }
}

void MacrosProcessor::onContourDataReceived(ContourData data)
{
    // Every packet updates the position that later relative steps start from.
    m_lastData = data;
    m_positionRead = true;
    if (m_startPending) {
        m_startPending = false;
        // The first packet after an early start only starts the run. It is not checked against any
        // step.
        executeNext();
        return;
    }
    if (m_activeType == MacroCommand::RecordTrace) {
        // Without a length only the instrument ends the trace.
        if (m_activeValue != 0 && !m_stopRequested
            && std::llabs(qint64(data.x) - m_recordOrigin) >= std::llabs(qint64(m_activeValue))) {
            m_stopRequested = true;
            emit stopTrace();
        }
        return;
    }
    if (!activeStepDone(data))
        return;
    finishActiveStep();
}

void MacrosProcessor::finishActiveStep()
{
    // State is cleared before the signals go out, so slots reacting to them see no active motion.
    const int type = m_activeType;
    m_activeType = 0;
    const Drive drive = m_drive;
    m_pauseTimer->stop();
    m_drive = NoDrive;
    m_driveRunning = false;

    switch (type) {
    case MacroCommand::MoveX:
        emitDrive(drive, 0);
        emit moveXFinished();
        break;
    case MacroCommand::MoveConsole:
        emitDrive(drive, 0);
        emit moveConsoleFinished();
        break;
    case MacroCommand::MoveTable:
        emitDrive(drive, 0);
        emit moveTableFinished();
        break;
    case MacroCommand::LowerUntilTouches:
        emitDrive(drive, 0);
        emit lowerUntilTouchesFinished();
        break;
    default:
        // Nothing was finishing, so the queue is not advanced.
        return;
    }
    executeNext();
}

void MacrosProcessor::onTraceEnded()
{
    // A recording that ends while no record step is active does not advance the queue.
    if (m_activeType != MacroCommand::RecordTrace)
        return;
    m_activeType = 0;
    executeNext();
}
