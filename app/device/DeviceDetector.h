#pragma once

#include "Types.h"

#include <QByteArray>
#include <QObject>

// Names the instrument type from its reply to "CP". Decides once 20 bytes or more have
// arrived and forgets them after each decision.
class DeviceDetector : public QObject
{
    Q_OBJECT
public:
    static constexpr int decisionSize = 20;

    explicit DeviceDetector(QObject *parent = nullptr);

    void feed(const QByteArray &bytes);
    void detect();
    bool hasEnoughData() const;

signals:
    void typeDetected(E_ANALYSIS_TYPE type);
    void notEnoughData();

private:
    QByteArray m_buffer;
};
