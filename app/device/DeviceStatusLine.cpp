#include "DeviceStatusLine.h"

#include <charconv>

namespace {

// Whether the value may lie exactly halfway between two six-digit numbers, where
// rounding differs: printf's %.6g (and to_chars) rounds such a tie to even,
// QString::number away from zero. A tie has seven significant digits, the last a 5, and
// is its own shortest representation, so any other shortest form rules a tie out.
bool mayBeTie(double value)
{
    char digits[32];
    const std::to_chars_result end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific);
    int count = 0;
    char last = 0;
    for (const char *p = digits; p < end.ptr && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') {
            ++count;
            last = *p;
        }
    }
    return count == 7 && last == '5';
}

// The text of QString::number(value, 'g', 6): six significant digits rounded from the
// exact binary value, trailing zeros dropped, an exponent below 1e-4 and from 1e6 on.
void appendNumber(QString &text, double value)
{
    if (mayBeTie(value)) {
        text += QString::number(value, 'g', 6);
        return;
    }
    char digits[32];
    const std::to_chars_result end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
    text += QLatin1String(digits, static_cast<int>(end.ptr - digits));
}

} // namespace

DeviceStatusLine::DeviceStatusLine()
{
    setPortName(QString());
}

void DeviceStatusLine::setPortName(const QString &name)
{
    m_contourPrefix = QStringLiteral("Устройство ") + name + QStringLiteral(" с показателями x: ");
    m_profilePrefix = QStringLiteral("Устройство ") + name + QStringLiteral(" с показателем z: ");
}

QString DeviceStatusLine::contour(const ContourData &data) const
{
    static const QString xUnit = QStringLiteral("мм, ");
    static const QString yLabel = QStringLiteral("y: ");
    static const QString yUnit = QStringLiteral(" мм, ");
    static const QString heightLabel = QStringLiteral("высота иглы: ");
    static const QString heightUnit = QStringLiteral(" мм");

    QString text;
    text.reserve(m_contourPrefix.size() + 64);
    text += m_contourPrefix;
    appendNumber(text, data.x / 1000.0);
    text += xUnit;
    if (data.hasY) {
        text += yLabel;
        appendNumber(text, data.y / 1000.0);
        text += yUnit;
    }
    text += heightLabel;
    appendNumber(text, data.consoleHeight / 1000.0 + data.probeHeight / 1000000.0);
    text += heightUnit;
    return text;
}

QString DeviceStatusLine::profile(int y) const
{
    QString text;
    text.reserve(m_profilePrefix.size() + 8);
    text += m_profilePrefix;
    text += QString::number(y);
    return text;
}

QString DeviceStatusLine::portRefused(const QString &location, QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::PermissionError:
        return QStringLiteral("Нет доступа к порту %1: добавьте пользователя в группу dialout").arg(location);
    case QSerialPort::OpenError:
        return QStringLiteral("Порт %1 занят другой программой").arg(location);
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("Порт %1 не найден").arg(location);
    default:
        return QStringLiteral("Не удалось открыть порт %1").arg(location);
    }
}

QString DeviceStatusLine::noInstrument(const QString &location)
{
    return QStringLiteral("На порту %1 прибор не найден (проверяется снова после переподключения)").arg(location);
}
