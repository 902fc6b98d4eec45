#pragma once

#include "ContourData.h"
#include "DeviceParser.h"

class ByteCursor;

// Parser of the contour family's stream (CONTOUR, CONTOURPROF, PROFILE_MINI): a
// handshake "AAA", a block of 30 parameters, then data packets "B" with one sample and
// the instrument's status and alarm bytes.
class ContourParser : public DeviceParser
{
    Q_OBJECT
public:
    // deviceType: the E_ANALYSIS_TYPE whose word layout the records follow.
    explicit ContourParser(int deviceType, QObject *parent = nullptr);

    void parse() override;
    // 0 handshake, 1 parameter block, 2 data packets.
    int state() const { return m_state; }
    // A data packet has been read, so its status and alarm have been reported (the first
    // packet always reports them).
    bool statusReported() const { return m_lastAlarm != noByte; }

    // Word 1 (as a signed value) and word 3 both at most 2000000.
    static bool isValidSample(quint32 word1, quint32 word3);

signals:
    void makeAlarmByteZero();
    void normalStatus();
    void pushButtonStopTrace();
    void pushButtonStartTrace();
    void needCalibration();
    void crashDevice();
    void prepareTrace();
    void newLoaderStatusFindMinMax(uint status);
    void newLoaderStatusCalibration(uint status);
    void consoleLevelRead(int level);
    void dataReceived(ContourData data);

private:
    bool bytesNeeded(const ByteCursor &cursor) const;
    void parseStep(ByteCursor &cursor);
    void parseHandshake(ByteCursor &cursor);
    void parseParameters(ByteCursor &cursor);
    void parseDataPacket(ByteCursor &cursor);
    void dispatchAlarm(unsigned alarm, unsigned status);
    ContourData record() const;

    int m_state = 0;
    int m_handshakeFailures = 0;
    int m_word2 = 0;
    int m_word1 = 0;
    int m_word3 = 0;
    int m_word4 = 0;
    // Matches no byte: the first packet always reports.
    static constexpr int noByte = 1000000;
    int m_lastAlarm = noByte;
    int m_lastStatus = noByte;
    int m_deviceType;
};
