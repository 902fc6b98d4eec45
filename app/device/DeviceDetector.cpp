/*
 * Buffers incoming bytes until decisionSize of them have arrived, then looks for one of three
 * tokens, emits the matching analysis type or notEnoughData, and empties the buffer either way.
 */
#include "DeviceDetector.h"

#include "Settings.h"

#include <QString>

DeviceDetector::DeviceDetector(QObject *parent)
    : QObject(parent)
{
    // Lets the enum travel through queued signal connections.
    qRegisterMetaType<E_ANALYSIS_TYPE>("E_ANALYSIS_TYPE");
}

void DeviceDetector::feed(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    detect();
}

bool DeviceDetector::hasEnoughData() const
{
    return m_buffer.size() >= decisionSize;
}

void DeviceDetector::detect()
{
    if (!hasEnoughData())
        return;

    // The explicit length keeps a reply with a zero byte in front of its token readable.
    const QString text = QString::fromUtf8(m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
    // The first token found wins, so "OK" is tested before the others.
    if (text.contains(QLatin1String("OK"))) {
        emit typeDetected(PROFILE);
    } else if (text.contains(QLatin1String("Kont_518_V3"))) {
        // measurement_mode 2 makes the contour instrument a CONTOURPROF.
        emit typeDetected(Settings::instance().measurement_mode == 2 ? CONTOURPROF : CONTOUR);
    } else if (text.contains(QLatin1String("DozaRode"))) {
        emit typeDetected(PROFILE_MINI);
    } else {
        emit notEnoughData();
    }
}
