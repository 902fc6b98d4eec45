/*
 * Runs a height survey over points typed in MacrosHeightWindow. The first line of the text is
 * skipped, and each later non-blank line reads "x;y;…" in millimetres. The constructor shows the
 * window modally, and its startMeasuring signal validates the text, turns the points into commands
 * and hands them to the mediator. Each finished lower-until-touch arms a one-shot capture of the
 * next contour data, whose height is written back into the window as the point's third field,
 * relative to the first point.
 */
#include "MacrosHeight.h"

#include "DeviceSignalMediator.h"
#include "MacrosHeightWindow.h"
#include "MacrosProcessor.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace {

bool isBlank(const QString &line)
{
    return line.trimmed().isEmpty();
}

// A coordinate in millimetres; nan, infinities and text are no coordinate.
bool readCoordinate(const QString &field, double *value)
{
    bool ok = false;
    *value = field.trimmed().toDouble(&ok);
    return ok && std::isfinite(*value);
}

// Saturates instead of wrapping. For example, 3,000,000,000 minus 0 gives 2147483647.
int clampedDifference(qint64 to, qint64 from)
{
    const qint64 difference = to - from;
    if (difference > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (difference < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(difference);
}

} // namespace

MacrosHeight::MacrosHeight(QWidget *parent, DeviceSignalMediator *mediator)
    : window(new MacrosHeightWindow(parent))
    , mediator(mediator)
{
    connect(window, &MacrosHeightWindow::startMeasuring, this, &MacrosHeight::onStartMeasurement);
    // exec blocks, so the whole measurement runs inside the window's modal loop, and construction
    // ends only when the window closes.
    window->exec();
}

MacrosHeight::~MacrosHeight()
{
    // Normally the window is gone with its run; a window still there must not outlive us.
    delete window.data();
}

MacrosHeight::Check MacrosHeight::validate(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool first = true;
    for (int i = 1; i < lines.size(); ++i) {
        if (isBlank(lines[i]))
            continue;
        const int lineNumber = i + 1;
        const QStringList fields = lines[i].trimmed().split(QLatin1Char(';'));
        if (fields.size() < 3)
            return {3, lineNumber};
        double x = 0;
        double y = 0;
        if (!readCoordinate(fields[0], &x) || !readCoordinate(fields[1], &y))
            return {2, lineNumber};
        if (first && (x != 0 || y != 0))
            return {1, lineNumber};
        first = false;
    }
    return {};
}

QString MacrosHeight::errorText(int code, int line)
{
    QString text;
    switch (code) {
    case 1:
        text = QStringLiteral("Первое значение должно быть 0;0");
        break;
    case 2:
        text = QStringLiteral("Ожидалось число");
        break;
    case 3:
        text = QStringLiteral("Ожидалось ';', либо их количество недостаточно");
        break;
    default:
        break;
    }
    // An unknown code gives only the line part of the message.
    return text + QStringLiteral("\nВ ") + QString::number(line) + QStringLiteral(" строке");
}

// Skips the same lines as validate and withPointHeight, so point k here is the k-th non-blank line
// there. A line with fewer than two fields still yields a Point.
QVector<MacrosHeight::Point> MacrosHeight::points(const QString &text)
{
    QVector<Point> result;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 1; i < lines.size(); ++i) {
        if (isBlank(lines[i]))
            continue;
        const QStringList fields = lines[i].trimmed().split(QLatin1Char(';'));
        Point point;
        if (fields.size() >= 2) {
            readCoordinate(fields[0], &point.x);
            readCoordinate(fields[1], &point.y);
        }
        result.append(point);
    }
    return result;
}

// The list opens with a raise, then each point adds a move in X, a move of the table, a lowering
// until touch and a raise. Moves are differences between positions already rounded to micrometres.
// If two points convert to 1500 and 3001, the moves are 1500 and 1501, and their sum is exactly
// 3001.
QVector<MacroCommand> MacrosHeight::buildCommands(const QString &text, int up)
{
    const int raise = MacrosProcessor::editorValueToMicrometres(up);
    QVector<MacroCommand> commands{{MacroCommand::MoveConsole, raise}};
    // Positions are rounded to whole micrometres first, so the rounding never adds up.
    qint64 px = 0;
    qint64 py = 0;
    for (const Point &point : points(text)) {
        const qint64 gx = MacrosProcessor::editorValueToMicrometres(point.x);
        const qint64 gy = MacrosProcessor::editorValueToMicrometres(point.y);
        commands.append({MacroCommand::MoveX, clampedDifference(gx, px)});
        commands.append({MacroCommand::MoveTable, clampedDifference(gy, py)});
        commands.append({MacroCommand::LowerUntilTouches, 1000});
        commands.append({MacroCommand::MoveConsole, raise});
        px = gx;
        py = gy;
    }
    return commands;
}

// Finds the k-th non-blank line after the first (k counts from 0) and rewrites it as "x;y;z", with
// z to 6 significant digits. The output also drops blank lines and ends every line with '\n'. For
// example, "h\n0;0;\n\n5;2;" with k = 1 and z = 0.25 gives "h\n0;0;\n5;2;0.25\n". If there is no
// such line, the text comes back unchanged.
QString MacrosHeight::withPointHeight(const QString &text, int k, double z)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    int pointLine = -1;
    int seen = 0;
    for (int i = 1; i < lines.size(); ++i) {
        if (isBlank(lines[i]))
            continue;
        if (seen++ == k) {
            pointLine = i;
            break;
        }
    }
    if (pointLine < 0)
        return text;

    QString result;
    for (int i = 0; i < lines.size(); ++i) {
        if (i == pointLine) {
            const QStringList fields = lines[i].trimmed().split(QLatin1Char(';'));
            result += fields.value(0) + QLatin1Char(';') + fields.value(1) + QLatin1Char(';')
                    + QString::number(z, 'g', 6) + QLatin1Char('\n');
        } else if (!isBlank(lines[i])) {
            result += lines[i] + QLatin1Char('\n');
        }
    }
    return result;
}

void MacrosHeight::onStartMeasurement(QString text, int console_up_height)
{
    if (!window)
        return;
    // Heights restart at the first point on every run.
    pointIndex = 0;
    const Check check = validate(text);
    if (check.code != 0) {
        window->showError(errorText(check.code, check.line));
        return;
    }
    // Start stays disabled until the mediator reports macrosFinished.
    window->setStartEnabled(false);
    // Connected only once, so repeated runs do not call the slots twice.
    if (!mediatorConnected && mediator) {
        mediatorConnected = true;
        connect(mediator, &DeviceSignalMediator::lowerUntilTouchesFinished, this,
                &MacrosHeight::onLowerUntilTouchesFinished);
        connect(mediator, &DeviceSignalMediator::macrosFinished, this, [this] {
            if (window)
                window->setStartEnabled(true);
        });
    }
    if (mediator)
        mediator->runMacros(buildCommands(text, console_up_height));
}

void MacrosHeight::onLowerUntilTouchesFinished()
{
    // Drops a capture still armed, so at most one is pending.
    if (dataConnection)
        disconnect(dataConnection);
    dataConnection = connect(mediator, &DeviceSignalMediator::contourDataReceived, this,
                             &MacrosHeight::captureHeight);
}

void MacrosHeight::captureHeight(ContourData data)
{
    // Disconnects first, so only the first contour packet after a touch counts.
    disconnect(dataConnection);
    storePointHeight(data, pointIndex);
    ++pointIndex;
}

void MacrosHeight::storePointHeight(const ContourData &data, int k)
{
    // The two readings are scaled by 1e6 and 1e3 before adding. For example, 2,500,000 and 10,000
    // give 2.5 + 10 = 12.5. Point 0 sets the reference, so its own stored height is 0 and later
    // points are relative to it.
    const double h = data.probeHeight / 1e6 + data.consoleHeight / 1e3;
    if (k == 0)
        referenceHeight = h;
    if (window)
        window->setText(withPointHeight(window->text(), k, h - referenceHeight));
}
