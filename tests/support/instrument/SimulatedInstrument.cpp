/*
 * Plays an instrument on a pseudo-terminal master. The read notifier drains incoming bytes into a
 * raw log and a pending buffer, commandLength splits that buffer into commands, and handle answers
 * each one from setReply overrides, the identification text or a script. Replies go through write,
 * which queues bytes and flushes them to the nonblocking master, using the write notifier when the
 * terminal is full. Scripts are lists of delayed frames played by a single-shot timer. A repeating
 * idle timer sends reports only after the first command and only while no script plays. Received
 * commands and program-side sends are stamped with one clock started at construction.
 */
#include "SimulatedInstrument.h"

#include "Device.h"
#include "EventLoop.h"

#include <QDebug>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of the command at the front of bytes by the instrument's command grammar, 0
// while it is incomplete, -1 for a byte that starts no command. Commands carry no
// terminator: a decimal argument ends where the bytes of one read end.
int commandLength(const QByteArray &bytes)
{
    static const QSet<QByteArray> fixed{"CP", "CO", "CM", "Cq", "CS", "Cs", "CL", "CC",
                                        "CV", "CA", "CT", "CK", "Cr"};
    static const QSet<QByteArray> oneByteArgument{"PL", "DX", "DY", "DZ", "PR"};
    static const QSet<QByteArray> decimalArgument{"Ka", "PS", "SX", "PF", "Pd", "Pu"};
    static const QByteArray firstLetters("CPSDKOR");

    const int size = bytes.size();
    // 'O' and 'R' commands have fixed lengths whatever bytes they hold; a shorter buffer returns 0
    // to wait for the next read.
    if (bytes.startsWith('O'))
        return size >= 121 ? 121 : 0;
    if (bytes.startsWith('R'))
        return size >= 5 ? 5 : 0;
    // A lone byte waits if it can begin a command and is raw otherwise; splitCommands never passes
    // an empty buffer.
    if (size < 2)
        return firstLetters.contains(bytes.at(0)) ? 0 : -1;
    const QByteArray word = bytes.left(2);
    if (fixed.contains(word))
        return 2;
    if (oneByteArgument.contains(word))
        return size >= 3 ? 3 : 0;
    if (word == "Ke")
        return size >= 7 ? 7 : 0;
    // A decimal argument takes an optional minus and the digits present, so "PS-12" gives 5, and a
    // bare "PS" gives 2 at once rather than waiting.
    if (decimalArgument.contains(word)) {
        int i = 2;
        if (i < size && bytes.at(i) == '-')
            ++i;
        while (i < size && isDigit(bytes.at(i)))
            ++i;
        return i;
    }
    // An unknown start such as "Cz" makes only its first byte raw; the next byte is then tried as
    // a command start.
    return -1;
}

} // namespace

SimulatedInstrument::SimulatedInstrument(Kind kind, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_identification(identificationReply(kind))
    , m_idleTimer(new QTimer(this))
    , m_scriptTimer(new QTimer(this))
{
    // Every stored time is in ms since this start.
    m_clock.start();
    m_idleSample.word1 = 1000;
    m_idleSample.word2 = 500;
    m_parameters = {1000000, 1000000, 0};
    for (int stage = 1; stage <= 6; ++stage)
        m_calibrationPieces.append(QByteArray("Stage ") + QByteArray::number(stage) + "\r\n");
    // Single-shot, so each frame's own delay sets the next start; the idle timer repeats.
    m_scriptTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, &SimulatedInstrument::sendIdleReport);
    connect(m_scriptTimer, &QTimer::timeout, this, &SimulatedInstrument::playNext);
}

SimulatedInstrument::~SimulatedInstrument()
{
    closeFds();
}

QByteArray SimulatedInstrument::identificationReply(Kind kind)
{
    switch (kind) {
    case Profilometer:
        return InstrumentMessages::profilometerToken + "\r\n";
    case ContourInstrument:
        return InstrumentMessages::contourToken + "\r\n";
    case SmallProfilometer:
        return InstrumentMessages::smallProfilometerToken + "\r\n";
    }
    return {};
}

bool SimulatedInstrument::open()
{
    // Reopening drops the old pair first, so the old port name vanishes and a new one is offered.
    if (isOpen())
        dropLink();
    termios raw{};
    // Raw mode stops the line discipline from echoing or translating bytes in either direction.
    cfmakeraw(&raw);
    if (::openpty(&m_master, &m_slave, nullptr, &raw, nullptr) != 0) {
        qWarning() << "SimulatedInstrument: no pseudo-terminal:" << strerror(errno);
        m_master = m_slave = -1;
        return false;
    }
    char name[128] = {};
    if (::ptsname_r(m_master, name, sizeof name) != 0) {
        qWarning() << "SimulatedInstrument: no slave name:" << strerror(errno);
        closeFds();
        return false;
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    // The slave stays open here too, so the pair lives on while the program closes and
    // reopens its side, as a plugged-in instrument does.
    m_portName = QString::fromLocal8Bit(name);
    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // Enabled only while flush holds bytes the terminal would not take.
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &SimulatedInstrument::onReadable);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &SimulatedInstrument::onWritable);
    // A new link starts asleep with no half command or queued output; the received and written
    // logs carry over.
    m_awake = false;
    m_pending.clear();
    m_out.clear();
    return true;
}

DevicePort::PortLister SimulatedInstrument::portLister() const
{
    // Through the QPointer, the lister returns no ports once the instrument is destroyed instead
    // of using a dangling pointer.
    QPointer<const SimulatedInstrument> self(this);
    return [self]() {
        QList<DevicePort::PortCandidate> ports;
        if (self && self->isOpen())
            ports.append({self->portName(), true, true});
        return ports;
    };
}

void SimulatedInstrument::dropLink()
{
    // Pending frames go as well, so a script cannot resume on a later link; m_awake false keeps
    // idle reports off until the next command.
    m_frames.clear();
    m_scriptTimer->stop();
    m_idleTimer->stop();
    m_awake = false;
    closeFds();
    m_portName.clear();
}

void SimulatedInstrument::closeFds()
{
    // Notifiers are deleted before their descriptors close, so none watches a closed or reused fd;
    // queued output is lost.
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
    m_out.clear();
}

void SimulatedInstrument::setIdleWithoutPoints()
{
    InstrumentMessages::ContourSample idle;
    idle.word1 = 1000;
    idle.word2 = 500;
    idle.word3 = 3000000;
    setIdleSample(idle);
}

// Sample i has word1 150000+13i, word2 400000-7i and word3 100i; i=10 gives 150130, 399930 and
// 1000.
SimulatedInstrument::ContourTraceScript SimulatedInstrument::rampContourTrace(int count, int intervalMs)
{
    ContourTraceScript script;
    script.intervalMs = intervalMs;
    for (int i = 0; i < count; ++i) {
        InstrumentMessages::ContourSample s;
        s.word1 = quint32(150000 + 13 * i);
        s.word2 = quint32(400000 - 7 * i);
        s.word3 = quint32(100 * i);
        script.samples << s;
    }
    return script;
}

InstrumentMessages::ContourSample SimulatedInstrument::streamedSample(qint64 index, LevelCourse level)
{
    InstrumentMessages::ContourSample s;
    // word1 cycles through 1000 values. Wavering word2 wraps every 5000/7 packets (index 715: 5005
    // % 5000 gives 400005); Rising keeps adding 7.
    s.word1 = 150000 + quint32(index % 1000);
    s.word2 = level == LevelCourse::Rising ? 400000 + quint32(7 * index) : 400000 + quint32((index * 7) % 5000);
    s.word3 = quint32(index % 2000000);
    return s;
}

void SimulatedInstrument::setIdleInterval(int ms)
{
    // 0 or less stops idle reports; a new positive interval restarts the timer if the instrument
    // is awake and idle.
    m_idleInterval = ms;
    updateIdleTimer();
}

void SimulatedInstrument::setCalibrationText(const QList<QByteArray> &pieces, int intervalMs)
{
    // Takes effect at the next "Ka"; a script already playing keeps its frames.
    m_calibrationPieces = pieces;
    m_calibrationInterval = intervalMs;
}

void SimulatedInstrument::write(const QByteArray &bytes)
{
    // m_written logs bytes when they are queued, not when the terminal has accepted them.
    if (!isOpen() || bytes.isEmpty())
        return;
    m_out += bytes;
    m_written += bytes;
    flush();
}

void SimulatedInstrument::flush()
{
    while (!m_out.isEmpty()) {
        // Partial writes drop the accepted prefix and loop until the queue is empty or the master
        // stops taking bytes.
        const ssize_t n = ::write(m_master, m_out.constData(), static_cast<size_t>(m_out.size()));
        if (n > 0) {
            m_out.remove(0, static_cast<int>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Full terminal: the rest waits and onWritable retries once the master is writable.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writeNotifier->setEnabled(true);
            return;
        }
        qWarning() << "SimulatedInstrument: write failed:" << strerror(errno);
        m_out.clear();
        break;
    }
    // Nothing is left, so the notifier stops firing on a terminal that stays writable.
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
}

void SimulatedInstrument::onWritable()
{
    flush();
}

void SimulatedInstrument::onReadable()
{
    char chunk[4096];
    bool got = false;
    // Reads until read returns 0 or fails; only EINTR is retried.
    for (;;) {
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n > 0) {
            m_received.append(chunk, static_cast<int>(n));
            // m_pending may still hold part of a command from an earlier read.
            m_pending.append(chunk, static_cast<int>(n));
            got = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    // All commands completed by this read share one timestamp.
    if (got)
        splitCommands(m_clock.elapsed());
}

void SimulatedInstrument::splitCommands(qint64 msecs)
{
    QList<QByteArray> complete;
    // Consecutive raw bytes merge into one entry: "CPxyCO" splits into "CP", "xy" and "CO".
    bool lastWasRaw = false;
    while (!m_pending.isEmpty()) {
        int length = commandLength(m_pending);
        // An incomplete tail stays in m_pending until more bytes arrive.
        if (length == 0)
            break;
        if (length < 0) {
            // Bytes outside the grammar (terminal text) are kept together.
            if (lastWasRaw)
                complete.last().append(m_pending.at(0));
            else
                complete.append(m_pending.left(1));
            m_pending.remove(0, 1);
            lastWasRaw = true;
            continue;
        }
        complete.append(m_pending.left(length));
        m_pending.remove(0, length);
        lastWasRaw = false;
    }
    // Each command is logged before its signal and handling, so listeners already find it in
    // commands().
    for (const QByteArray &command : complete) {
        m_commands.append({command, msecs});
        emit commandReceived(command);
        handle(command);
    }
}

void SimulatedInstrument::handle(const QByteArray &command)
{
    using namespace InstrumentMessages;
    // The first command of any kind, raw text included, wakes the instrument and starts idle
    // reports.
    if (!m_awake) {
        m_awake = true;
        updateIdleTimer();
    }
    // An override wins over every built-in answer, "CP" included; an empty override silences the
    // command because write ignores empty bytes.
    if (m_replies.contains(command)) {
        write(m_replies.value(command));
        return;
    }
    // Only Profilometer uses the profile script and "Ka"; SmallProfilometer takes the contour
    // branches.
    const bool profilometer = m_kind == Profilometer;
    if (command == "CP") {
        write(m_identification);
    } else if (command == "CC") {
        stopScript();
    } else if (command == "CO" && m_kind == ContourInstrument) {
        write(handshake() + parameterBlock(m_parameters));
    } else if (command == "CS" || command == "Cs" || command == "CL") {
        QList<Frame> frames;
        if (profilometer && !m_profileTrace.samples.isEmpty()) {
            const ProfileTraceScript &t = m_profileTrace;
            // Header at once, each preliminary point pointIntervalMs later, then marker, block,
            // trailer and a height report in one final frame.
            frames.append({0, traceHeader(t.density)});
            for (quint16 y : t.preliminary)
                frames.append({t.pointIntervalMs, preliminaryPoint(y)});
            frames.append({t.pointIntervalMs, blockStartMarker() + traceBlock(t.scale, t.density, t.samples)
                                                  + trailer() + heightReport(m_idleHeight)});
        } else if (!profilometer && !m_contourTrace.samples.isEmpty()) {
            const ContourTraceScript &t = m_contourTrace;
            // 5 samples with packetsPerFrame 2 give frames [0,1], [2,3], [4] and then the end
            // packet, four writes intervalMs apart; 0 or less counts as 1.
            const int perFrame = qMax(1, t.packetsPerFrame);
            for (int i = 0; i < t.samples.size(); ++i) {
                if (i % perFrame == 0)
                    frames.append({t.intervalMs, QByteArray()});
                frames.last().bytes += dataPacket(t.samples.at(i));
            }
            // The end packet repeats the last sample's words with status 0 and the script's end
            // alarm.
            ContourSample end = t.samples.last();
            end.status = 0;
            end.alarm = t.endAlarm;
            frames.append({t.intervalMs, dataPacket(end)});
        }
        // With no script for the kind, the list is empty and play does nothing, so idle reports go
        // on.
        play(frames);
    } else if (command.startsWith("DX") && !profilometer && m_xDriveStep != 0) {
        const char direction = command.at(2);
        // '-' drives word 3 up, '+' down, any other byte stops it; the grammar guarantees a third
        // byte.
        m_xDrive = direction == '-' ? 1 : direction == '+' ? -1 : 0;
    } else if (command.startsWith("Ka") && profilometer) {
        QList<Frame> frames;
        for (const QByteArray &piece : qAsConst(m_calibrationPieces))
            frames.append({m_calibrationInterval, piece});
        play(frames);
    }
}

void SimulatedInstrument::play(const QList<Frame> &frames)
{
    if (frames.isEmpty())
        return;
    // Replaces any running script, so a repeated "CS" or "Ka" starts over; each frame's delay is
    // the wait before that frame.
    m_frames = frames;
    m_idleTimer->stop();
    m_scriptTimer->start(m_frames.first().delayMs);
}

void SimulatedInstrument::playNext()
{
    if (m_frames.isEmpty())
        return;
    write(m_frames.takeFirst().bytes);
    if (!m_frames.isEmpty())
        m_scriptTimer->start(m_frames.first().delayMs);
    else
        updateIdleTimer();
}

void SimulatedInstrument::stopScript()
{
    m_frames.clear();
    m_scriptTimer->stop();
    updateIdleTimer();
}

void SimulatedInstrument::updateIdleTimer()
{
    // Idle reports need an open link, a heard command, a positive interval and no script.
    const bool run = isOpen() && m_awake && m_idleInterval > 0 && m_frames.isEmpty();
    if (!run) {
        m_idleTimer->stop();
        return;
    }
    // Left alone when already running at this interval, so repeated calls do not push back the
    // next report.
    if (!m_idleTimer->isActive() || m_idleTimer->interval() != m_idleInterval)
        m_idleTimer->start(m_idleInterval);
}

void SimulatedInstrument::sendIdleReport()
{
    if (m_kind == Profilometer)
        write(InstrumentMessages::heightReport(m_idleHeight));
    else {
        // The stored sample moves by the step per report and is clamped at 0: step 50 from 100
        // under "DX+" gives 50, then 0 on every later report.
        if (m_xDrive != 0)
            m_idleSample.word3 = quint32(qMax<qint64>(0, qint64(m_idleSample.word3) + m_xDrive * m_xDriveStep));
        write(InstrumentMessages::dataPacket(m_idleSample));
    }
}

QList<QByteArray> SimulatedInstrument::commandTexts() const
{
    QList<QByteArray> texts;
    for (const Command &command : m_commands)
        texts.append(command.bytes);
    return texts;
}

void SimulatedInstrument::clearReceived()
{
    // m_pending and m_written stay, so a half-read command still completes after clearing.
    m_received.clear();
    m_commands.clear();
    m_sent.clear();
}

void SimulatedInstrument::recordSendsOf(const Device *device)
{
    // Program-side times use the same clock as commands(), so send gaps and receive times can be
    // compared.
    connect(device, &Device::commandSent, this,
            [this](const QByteArray &command) { m_sent.append({command, m_clock.elapsed()}); });
}

void SimulatedInstrument::recordSendsOf(const DevicePort *port)
{
    connect(port, &DevicePort::commandWritten, this,
            [this](const QByteArray &command) { m_sent.append({command, m_clock.elapsed()}); });
}

qint64 SimulatedInstrument::sentAt(const QByteArray &command, int from) const
{
    // With repeated commands, passing the index after one match finds the next.
    for (int i = from; i < m_sent.size(); ++i) {
        if (m_sent.at(i).bytes == command)
            return m_sent.at(i).msecs;
    }
    return -1;
}

bool SimulatedInstrument::waitForCommand(const QByteArray &command, int timeoutMs)
{
    // The check covers the whole list, so a command heard before the call and not cleared already
    // satisfies it.
    return runUntil([&] { return commandTexts().contains(command); }, timeoutMs);
}

bool SimulatedInstrument::waitForReceivedBytes(int count, int timeoutMs)
{
    // Counts every byte since construction or the last clearReceived.
    return runUntil([&] { return m_received.size() >= count; }, timeoutMs);
}
