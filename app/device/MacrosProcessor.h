#pragma once

#include "ContourData.h"
#include "MacroCommand.h"
#include "MacroEditorCommand.h"

#include <QList>
#include <QObject>
#include <QVector>

class QTimer;

// Runs a macro on the contour instrument one step after the other. Motions are not
// timed: each drive is started after a pause of pauseMs and stopped when the instrument's
// packets show the watched position at the step's target.
//
// A record step asks for a recording (startTrace). With a length it asks for the stop
// (stopTrace) once x has moved that far from where the step began; without one the
// instrument ends the trace. Either way the next step runs only when the recording is
// over (onTraceEnded), so it cannot overlap the stop sequence.
//
// Steps move relative to the position the instrument last reported: a run started before
// the first packet waits for it.
class MacrosProcessor : public QObject
{
    Q_OBJECT
public:
    static constexpr int pauseMs = 1000;

    explicit MacrosProcessor(QObject *parent = nullptr);
    // Stops a drive that is still running.
    ~MacrosProcessor() override;

    // Both replace the steps still to run and stop a motion that is still active.
    void setCommands(const QVector<MacroCommand> &commands);
    // Editor values are millimetres; they become micrometres rounded to the nearest one.
    void setCommands(const QList<MacroEditorCommand> &commands);
    // Runs the first step, once a packet has told the position; an empty list does nothing.
    void start();
    void executeNext();
    bool isTargetReached(int current) const;
    void dumpPosition() const;

    // An editor value in mm as whole micrometres, held within the range of int.
    static int editorValueToMicrometres(double millimetres);

    // 0 while idle.
    int activeType() const { return m_activeType; }
    QList<MacroCommand> commands() const { return m_commands; }

public slots:
    void onContourDataReceived(ContourData data);
    // The recording has ended, however it ended: an active record step is over.
    void onTraceEnded();

signals:
    void moveX(int speed);
    void moveXFinished();
    void moveConsole(int speed);
    void moveConsoleFinished();
    void moveTable(int speed);
    void moveTableFinished();
    void lowerUntilTouchesFinished();
    void startTrace();
    void stopTrace();
    void macrosFinished();
    // The step (counted from 1) has a code no command answers to: the macro ended there.
    void unknownStep(int number, int code);

private:
    enum Drive { NoDrive, XDrive, ConsoleDrive, TableDrive };

    void beginMotion(int target, bool upward, Drive drive, int speed);
    void startPendingDrive();
    void emitDrive(Drive drive, int speed);
    // Withdraws a pending drive start and stops a running drive.
    void stopMotion();
    bool activeStepDone(const ContourData &data) const;
    void finishActiveStep();

    QList<MacroCommand> m_commands;
    int m_activeType = 0;
    int m_activeValue = 0;
    // Steps taken from the current list.
    int m_stepsTaken = 0;
    ContourData m_lastData;
    // m_lastData holds a packet's position, not the zeros of a new runner.
    bool m_positionRead = false;
    // start() came before that: the first packet starts the run.
    bool m_startPending = false;
    int m_target = 0;
    bool m_upward = false;

    QTimer *m_pauseTimer;
    Drive m_drive = NoDrive;
    int m_driveSpeed = 0;
    bool m_driveRunning = false;
    // x where the active record step began.
    int m_recordOrigin = 0;
    bool m_stopRequested = false;
};
